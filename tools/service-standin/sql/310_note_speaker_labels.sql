-- The names a user gives the speakers of a note's transcript: a name per raw label, or per raw
-- label + "__" + utterance index. The note page writes them with an update of the note.
ALTER TABLE public.notes
  ADD COLUMN IF NOT EXISTS speaker_labels jsonb NOT NULL DEFAULT '{}'::jsonb;
