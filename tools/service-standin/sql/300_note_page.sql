-- What the note page reads beyond the notes list: the note's transcript and speaker names, the
-- summaries made from it (each naming the template that made it), and the marker images. The
-- columns and tables are added only where an earlier migration has not made them.
ALTER TABLE public.notes
  ADD COLUMN IF NOT EXISTS transcript text,
  ADD COLUMN IF NOT EXISTS transcript_json jsonb,
  ADD COLUMN IF NOT EXISTS speaker_labels jsonb,
  ADD COLUMN IF NOT EXISTS source_note_id uuid,
  ADD COLUMN IF NOT EXISTS updated_at timestamptz NOT NULL DEFAULT now();

CREATE TABLE IF NOT EXISTS public.note_summaries (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  title text,
  content text NOT NULL DEFAULT '',
  template_id uuid REFERENCES public.summary_templates (id) ON DELETE SET NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.note_summaries ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS "summaries of own notes" ON public.note_summaries;
CREATE POLICY "summaries of own notes" ON public.note_summaries FOR ALL TO authenticated
  USING (user_id = auth.uid())
  WITH CHECK (
    user_id = auth.uid()
    AND EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid())
  );
SELECT realtime.publish('public.note_summaries');

INSERT INTO storage.buckets (id) VALUES ('marker-images') ON CONFLICT (id) DO NOTHING;
