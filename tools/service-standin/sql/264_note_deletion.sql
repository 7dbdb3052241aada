-- Deleting a note with everything that belongs to it: the rows that reference the note go with
-- it through their foreign keys. Its audio records and stored objects stay; the client removes
-- those that no other note uses. Runs as the caller, so only the caller's own note is reached.
CREATE FUNCTION public.delete_note_cascade(p_note_id uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM public.notes WHERE id = p_note_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Note not found' USING ERRCODE = 'P0001';
  END IF;
END
$$;
