-- The integrations: calendar, task-application and notes-application connections hold provider
-- tokens that only the hosted functions read; users see their own connections through the
-- `_safe` views, which run as the caller (security_invoker) over the token-free columns. Plus
-- the Obsidian plug-in's tokens, kept as SHA-256 only.

-- Calendar and task-application connections: the caller reads their own token-free columns.
GRANT SELECT (id, user_id, provider, provider_email, last_synced_at, created_at)
  ON public.calendar_connections TO authenticated;
CREATE POLICY "read own calendar connections" ON public.calendar_connections FOR SELECT
  TO authenticated USING (user_id = auth.uid());
ALTER VIEW public.calendar_connections_safe SET (security_invoker = true);

GRANT SELECT (id, user_id, provider, provider_email, target_list_id, target_team_id,
              target_team_name, created_at)
  ON public.task_management_connections TO authenticated;
CREATE POLICY "read own task connections" ON public.task_management_connections FOR SELECT
  TO authenticated USING (user_id = auth.uid());
ALTER VIEW public.task_management_connections_safe SET (security_invoker = true);

-- One notes-application connection per user and provider; `metadata.obsidian_folder` holds the
-- Obsidian vault folder.
CREATE TABLE public.note_export_connections (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  provider text NOT NULL CHECK (provider IN ('notion', 'obsidian', 'slack')),
  provider_email text,
  access_token text,
  target_id text,
  target_name text,
  target_type text,
  auto_sync boolean NOT NULL DEFAULT false,
  metadata jsonb NOT NULL DEFAULT '{}',
  created_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (user_id, provider)
);
ALTER TABLE public.note_export_connections ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.note_export_connections FROM anon, authenticated;
GRANT SELECT (id, user_id, provider, provider_email, target_id, target_name, target_type,
              auto_sync, metadata, created_at)
  ON public.note_export_connections TO authenticated;
CREATE POLICY "read own export connections" ON public.note_export_connections FOR SELECT
  TO authenticated USING (user_id = auth.uid());

CREATE VIEW public.note_export_connections_safe WITH (security_invoker = true) AS
  SELECT id, user_id, provider, provider_email, target_id, target_name, target_type, auto_sync,
         metadata, created_at
  FROM public.note_export_connections;
REVOKE ALL ON public.note_export_connections_safe FROM anon, authenticated;
GRANT SELECT ON public.note_export_connections_safe TO authenticated;

-- The Obsidian plug-in's tokens. Users read their own rows without the hash and may only revoke
-- a valid one; a revoked token stays revoked.
CREATE TABLE public.obsidian_tokens (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (name = btrim(name) AND char_length(name) BETWEEN 1 AND 80),
  key_prefix text NOT NULL,
  token_hash text NOT NULL UNIQUE,
  last_four text NOT NULL CHECK (char_length(last_four) = 4),
  created_at timestamptz NOT NULL DEFAULT now(),
  last_used_at timestamptz,
  revoked_at timestamptz
);
CREATE INDEX obsidian_tokens_valid_by_user ON public.obsidian_tokens (user_id)
  WHERE revoked_at IS NULL;

ALTER TABLE public.obsidian_tokens ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.obsidian_tokens FROM anon, authenticated;
GRANT SELECT (id, user_id, name, key_prefix, last_four, created_at, last_used_at, revoked_at)
  ON public.obsidian_tokens TO authenticated;
GRANT UPDATE (revoked_at) ON public.obsidian_tokens TO authenticated;

CREATE POLICY "read own tokens" ON public.obsidian_tokens FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY "revoke own valid tokens" ON public.obsidian_tokens FOR UPDATE TO authenticated
  USING (user_id = auth.uid() AND revoked_at IS NULL)
  WITH CHECK (user_id = auth.uid() AND revoked_at IS NOT NULL);

-- The time of revocation is the service's, whatever the caller sent.
CREATE FUNCTION public.obsidian_tokens_stamp_revocation() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.revoked_at IS NULL AND NEW.revoked_at IS NOT NULL THEN
    NEW.revoked_at := now();
  END IF;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.obsidian_tokens_stamp_revocation() FROM anon, authenticated,
  PUBLIC;
CREATE TRIGGER obsidian_tokens_stamp_revocation BEFORE UPDATE ON public.obsidian_tokens
  FOR EACH ROW EXECUTE FUNCTION public.obsidian_tokens_stamp_revocation();

-- Makes a plug-in token for the caller: "vko_" and 32 random bytes in hex. At most 10 valid
-- tokens per user (SQLSTATE 53400 beyond).
CREATE FUNCTION public.create_obsidian_token(p_name text)
RETURNS TABLE (id uuid, name text, token text, prefix text, last_four text, created_at timestamptz)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  owner uuid := auth.uid();
  clean_name text := btrim(p_name);
  new_token text;
  made public.obsidian_tokens;
BEGIN
  IF owner IS NULL THEN
    RAISE EXCEPTION 'Not signed in' USING ERRCODE = '42501';
  END IF;
  IF clean_name IS NULL OR char_length(clean_name) NOT BETWEEN 1 AND 80 THEN
    RAISE EXCEPTION 'The name must hold 1 to 80 characters' USING ERRCODE = '22023';
  END IF;
  -- One creation per user at a time, so that two parallel calls cannot pass the limit together.
  PERFORM pg_advisory_xact_lock(hashtextextended('obsidian_tokens:' || owner::text, 0));
  IF (SELECT count(*) FROM public.obsidian_tokens t
      WHERE t.user_id = owner AND t.revoked_at IS NULL) >= 10 THEN
    RAISE EXCEPTION 'You have 10 valid plugin tokens' USING ERRCODE = '53400';
  END IF;
  new_token := 'vko_' || encode(extensions.gen_random_bytes(32), 'hex');
  INSERT INTO public.obsidian_tokens (user_id, name, key_prefix, token_hash, last_four)
  VALUES (owner, clean_name, 'vko_', encode(extensions.digest(new_token, 'sha256'), 'hex'),
          right(new_token, 4))
  RETURNING * INTO made;
  RETURN QUERY SELECT made.id, made.name, new_token, made.key_prefix, made.last_four,
                      made.created_at;
END
$$;
REVOKE EXECUTE ON FUNCTION public.create_obsidian_token(text) FROM anon, PUBLIC;

-- The integrations' icons, readable by anyone.
INSERT INTO storage.buckets (id, public) VALUES ('icons', true) ON CONFLICT (id) DO NOTHING;
CREATE POLICY "icons are readable" ON storage.objects FOR SELECT USING (bucket_id = 'icons');
