-- What the shared-note pages need: the note a copy was added from, the summaries a shared note
-- shows (declared here only when no earlier migration has), and the owners' names.
ALTER TABLE public.notes ADD COLUMN IF NOT EXISTS source_note_id uuid;
-- One copy of a shared note per user.
CREATE UNIQUE INDEX IF NOT EXISTS notes_user_source_note
  ON public.notes (user_id, source_note_id) WHERE source_note_id IS NOT NULL;

DO $$
BEGIN
  IF to_regclass('public.note_summaries') IS NULL THEN
    CREATE TABLE public.note_summaries (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
      title text,
      content text NOT NULL DEFAULT '',
      template_id uuid REFERENCES public.summary_templates (id) ON DELETE SET NULL,
      created_at timestamptz NOT NULL DEFAULT now()
    );
    ALTER TABLE public.note_summaries ENABLE ROW LEVEL SECURITY;
    CREATE POLICY "summaries of own notes" ON public.note_summaries FOR ALL TO authenticated
      USING (EXISTS (
        SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid()))
      WITH CHECK (EXISTS (
        SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid()));
  END IF;
END
$$;

-- Display names, answered only for the caller and for owners of notes shared with the caller's
-- verified address; other ids answer no row.
CREATE FUNCTION public.get_display_names(user_ids uuid[])
RETURNS TABLE (user_id uuid, display_name text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT u.id, s.display_name
  FROM auth.users u
  LEFT JOIN public.user_settings s ON s.user_id = u.id
  WHERE u.id = ANY (user_ids)
    AND (
      u.id = auth.uid()
      OR EXISTS (
        SELECT 1 FROM public.note_shares ns
        WHERE ns.owner_id = u.id AND public.caller_verified_email() = ANY (ns.invited_emails)
      )
    )
  ORDER BY u.id
$$;
REVOKE ALL ON FUNCTION public.get_display_names(uuid[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_display_names(uuid[]) TO authenticated;
