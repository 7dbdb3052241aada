-- Notes and their audio records. A note made from an upload points at its audio record; the
-- hosted function "create-note-from-upload" writes both. Later notes work adds its own columns.
CREATE TABLE IF NOT EXISTS public.audio_files (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  -- The object's name in the bucket "audio".
  storage_path text NOT NULL,
  source text NOT NULL DEFAULT 'mic',
  duration_sec double precision CHECK (duration_sec >= 0),
  file_size_bytes bigint CHECK (file_size_bytes >= 0),
  mime_type text,
  audio_deleted boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.notes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  title text,
  -- "ready", "pending", "processing" or "failed"; empty counts as "ready".
  status text CHECK (status IN ('', 'ready', 'pending', 'processing', 'failed')),
  recorded_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  archived_at timestamptz,
  audio_file_id uuid REFERENCES public.audio_files (id) ON DELETE SET NULL,
  audio_file_ids uuid[] NOT NULL DEFAULT '{}',
  created_via text
);

ALTER TABLE public.audio_files ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.notes ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS "own audio files" ON public.audio_files;
CREATE POLICY "own audio files" ON public.audio_files FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
DROP POLICY IF EXISTS "own notes" ON public.notes;
CREATE POLICY "own notes" ON public.notes FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
