-- Storage: buckets and the objects in them. The bytes live in the stand-in's storage folder under
-- the object's id; these rows decide who may reach them, through row-level security.
CREATE SCHEMA storage;
GRANT USAGE ON SCHEMA storage TO anon, authenticated;

CREATE TABLE storage.buckets (
  id text PRIMARY KEY,
  public boolean NOT NULL DEFAULT false,
  -- Largest object in bytes; null for no limit.
  file_size_limit bigint CHECK (file_size_limit > 0),
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE storage.objects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bucket_id text NOT NULL REFERENCES storage.buckets (id),
  name text NOT NULL CHECK (name <> ''),
  owner uuid DEFAULT auth.uid(),
  -- size, mimetype, cacheControl, eTag, lastModified
  metadata jsonb NOT NULL DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (bucket_id, name)
);

ALTER TABLE storage.buckets ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON storage.buckets TO anon, authenticated;
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects TO anon, authenticated;

-- The folders of an object name: 'a/b/c.ogg' gives {a,b}.
CREATE FUNCTION storage.foldername(name text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT (string_to_array(name, '/'))[1:array_length(string_to_array(name, '/'), 1) - 1]
$$;

CREATE POLICY "buckets are visible" ON storage.buckets FOR SELECT USING (true);

-- A signed-in user reaches the objects whose first folder is the user's id, in every bucket.
CREATE POLICY "users read their own folder" ON storage.objects FOR SELECT TO authenticated
  USING ((storage.foldername(name))[1] = auth.uid()::text);
CREATE POLICY "users add to their own folder" ON storage.objects FOR INSERT TO authenticated
  WITH CHECK ((storage.foldername(name))[1] = auth.uid()::text);
CREATE POLICY "users replace in their own folder" ON storage.objects FOR UPDATE TO authenticated
  USING ((storage.foldername(name))[1] = auth.uid()::text)
  WITH CHECK ((storage.foldername(name))[1] = auth.uid()::text);
CREATE POLICY "users remove from their own folder" ON storage.objects FOR DELETE TO authenticated
  USING ((storage.foldername(name))[1] = auth.uid()::text);

-- Recordings and imported audio.
INSERT INTO storage.buckets (id) VALUES ('audio');
