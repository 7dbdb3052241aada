-- The names a user gives the speakers of a note's transcript: a name per raw label, or per raw
-- label + "__" + utterance index. The note page writes them with an update of the note. The
-- column may exist already (without a default); a new note starts with no names either way.
ALTER TABLE public.notes ADD COLUMN IF NOT EXISTS speaker_labels jsonb;
ALTER TABLE public.notes ALTER COLUMN speaker_labels SET DEFAULT '{}'::jsonb;
