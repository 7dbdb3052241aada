-- Calendar connections with their provider tokens, the events the service copies from them, and
-- the links between notes and events. The service writes connections and events; users read
-- their connections only through calendar_connections_safe, which leaves the tokens out.
CREATE TABLE public.calendar_connections (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  provider text NOT NULL CHECK (provider IN ('google', 'outlook')),
  provider_email text,
  access_token text,
  refresh_token text,
  token_expires_at timestamptz,
  last_synced_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.calendar_connections ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.calendar_connections FROM anon, authenticated;

-- Runs as its owner (past the table's privileges), so it filters on the caller itself.
CREATE VIEW public.calendar_connections_safe AS
  SELECT id, user_id, provider, provider_email, last_synced_at, created_at
  FROM public.calendar_connections
  WHERE user_id = auth.uid();
REVOKE ALL ON public.calendar_connections_safe FROM anon, authenticated;
GRANT SELECT ON public.calendar_connections_safe TO authenticated;

CREATE TABLE public.calendar_events (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  calendar_connection_id uuid REFERENCES public.calendar_connections (id) ON DELETE SET NULL,
  title text,
  start_time timestamptz NOT NULL,
  end_time timestamptz NOT NULL,
  all_day boolean NOT NULL DEFAULT false,
  location text,
  conference_url text,
  attendees jsonb,
  is_cancelled boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.calendar_events ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.calendar_events FROM anon, authenticated;
GRANT SELECT ON public.calendar_events TO authenticated;
CREATE POLICY "own events" ON public.calendar_events FOR SELECT TO authenticated
  USING (user_id = auth.uid());

CREATE TABLE public.note_calendar_events (
  note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
  calendar_event_id uuid NOT NULL REFERENCES public.calendar_events (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (note_id, calendar_event_id)
);
ALTER TABLE public.note_calendar_events ENABLE ROW LEVEL SECURITY;
-- Only links of the caller's own notes to the caller's own events.
CREATE POLICY "links of own notes" ON public.note_calendar_events FOR ALL TO authenticated
  USING (user_id = auth.uid())
  WITH CHECK (
    user_id = auth.uid()
    AND EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid())
    AND EXISTS (SELECT 1 FROM public.calendar_events e
                WHERE e.id = calendar_event_id AND e.user_id = auth.uid())
  );
