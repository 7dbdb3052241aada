-- The markers of a take, one row per marker, saved beside its note; their images live in the
-- bucket "marker-images" under the user's folder (the default storage rule).
CREATE TABLE public.recording_markers (
  -- The marker's own id: a repeated save upserts on it.
  id uuid PRIMARY KEY,
  note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  timestamp_sec integer NOT NULL CHECK (timestamp_sec >= 0),
  type text NOT NULL CHECK (type IN ('tag', 'image')),
  label text,
  image_storage_path text,
  color text,
  created_at timestamptz NOT NULL DEFAULT now()
);

ALTER TABLE public.recording_markers ENABLE ROW LEVEL SECURITY;
-- Only rows of the caller's own notes.
CREATE POLICY "markers of own notes" ON public.recording_markers FOR ALL TO authenticated
  USING (user_id = auth.uid())
  WITH CHECK (
    user_id = auth.uid()
    AND EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid())
  );

INSERT INTO storage.buckets (id) VALUES ('marker-images');
