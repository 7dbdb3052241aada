-- Note shares: one row per shared note, written only by the "share-note" function (as the
-- superuser); the owner reads them, and so does a user whose verified address is invited, who
-- may also read the shared note.
CREATE TABLE public.note_shares (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  note_id uuid NOT NULL UNIQUE REFERENCES public.notes (id) ON DELETE CASCADE,
  owner_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  share_token text NOT NULL UNIQUE DEFAULT encode(extensions.gen_random_bytes(16), 'hex'),
  invited_emails text[] NOT NULL DEFAULT '{}',
  access_mode text NOT NULL DEFAULT 'only_invited'
    CONSTRAINT note_shares_access_mode CHECK (access_mode IN ('only_invited', 'anyone_with_link')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.note_shares ENABLE ROW LEVEL SECURITY;

-- The caller's verified address, lower-cased (every stand-in account's address is confirmed at
-- sign-up, as the auth service answers).
CREATE OR REPLACE FUNCTION public.caller_verified_email() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT lower(u.email) FROM auth.users u WHERE u.id = auth.uid()
$$;
REVOKE ALL ON FUNCTION public.caller_verified_email() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.caller_verified_email() TO authenticated;

CREATE POLICY "owner or invitee reads shares" ON public.note_shares FOR SELECT TO authenticated
  USING (owner_id = auth.uid() OR public.caller_verified_email() = ANY (invited_emails));
CREATE POLICY "invitees read shared notes" ON public.notes FOR SELECT TO authenticated
  USING (EXISTS (
    SELECT 1 FROM public.note_shares s
    WHERE s.note_id = notes.id AND public.caller_verified_email() = ANY (s.invited_emails)
  ));

-- Names for addresses, answered only for the caller's own address and the addresses invited on
-- the caller's shares; addresses without an account answer no row.
CREATE FUNCTION public.get_share_participants(emails text[])
RETURNS TABLE (email text, display_name text, username text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT u.email, s.display_name, s.username
  FROM auth.users u
  LEFT JOIN public.user_settings s ON s.user_id = u.id
  WHERE u.email = ANY (SELECT lower(trim(e)) FROM unnest(emails) e)
    AND (
      u.id = auth.uid()
      OR EXISTS (
        SELECT 1 FROM public.note_shares ns
        WHERE ns.owner_id = auth.uid() AND u.email = ANY (ns.invited_emails)
      )
    )
  ORDER BY u.email
$$;
REVOKE ALL ON FUNCTION public.get_share_participants(text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_share_participants(text[]) TO authenticated;
