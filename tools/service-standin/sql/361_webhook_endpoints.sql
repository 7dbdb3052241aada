-- A user's one webhook endpoint. The signing secret is written by its owner but never read back:
-- the readable has_secret says whether one is set. Deliveries are the hosted service's; the
-- stand-in makes none (the service must refuse private and loopback addresses as targets).
CREATE TABLE public.webhook_endpoints (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() UNIQUE REFERENCES auth.users (id) ON DELETE CASCADE,
  url text NOT NULL CHECK (url ~* '^https://'),
  secret text CHECK (secret <> ''),
  has_secret boolean GENERATED ALWAYS AS (secret IS NOT NULL) STORED,
  events text[] NOT NULL DEFAULT '{}' CHECK (
    events <@ ARRAY['note.created', 'note.ready', 'note.failed', 'speaker_labels.updated']
  ),
  enabled boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  last_delivery_at timestamptz,
  last_delivery_status text
);

ALTER TABLE public.webhook_endpoints ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.webhook_endpoints FROM anon, authenticated;
GRANT SELECT (id, user_id, url, has_secret, events, enabled, created_at, last_delivery_at,
  last_delivery_status) ON public.webhook_endpoints TO authenticated;
GRANT INSERT (user_id, url, secret, events, enabled) ON public.webhook_endpoints TO authenticated;
GRANT UPDATE (url, secret, events, enabled) ON public.webhook_endpoints TO authenticated;
GRANT DELETE ON public.webhook_endpoints TO authenticated;

CREATE POLICY "own webhook endpoint" ON public.webhook_endpoints FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
