-- Support tickets: made only by the "submit-feedback" function (as the service), read by their
-- owner; the support team moves them between statuses (the control's SQL here).
CREATE TABLE public.support_tickets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  category text NOT NULL CHECK (category IN ('feedback', 'bug', 'help')),
  status text NOT NULL DEFAULT 'open'
    CHECK (status IN ('open', 'in_progress', 'resolved', 'closed')),
  subject text NOT NULL CHECK (char_length(subject) BETWEEN 1 AND 120),
  message text NOT NULL CHECK (char_length(message) BETWEEN 1 AND 2000),
  screenshot_paths text[] NOT NULL DEFAULT '{}' CHECK (cardinality(screenshot_paths) <= 3),
  created_at timestamptz NOT NULL DEFAULT now()
);

ALTER TABLE public.support_tickets ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.support_tickets FROM anon, authenticated;
GRANT SELECT ON public.support_tickets TO authenticated;
CREATE POLICY "read own tickets" ON public.support_tickets FOR SELECT TO authenticated
  USING (user_id = auth.uid());

-- Screenshots attached to feedback: private, images of at most 10 MiB, each under its uploader's
-- folder (the storage default), never replaced or removed once stored.
INSERT INTO storage.buckets (id, public, file_size_limit)
VALUES ('feedback-screenshots', false, 10485760);

-- A resumable upload's creation asks before the object's type is known; its completion is checked.
CREATE POLICY "feedback screenshots are images" ON storage.objects AS RESTRICTIVE FOR INSERT
  TO authenticated
  WITH CHECK (
    bucket_id <> 'feedback-screenshots'
    OR NOT metadata ? 'mimetype'
    OR metadata ->> 'mimetype' LIKE 'image/%'
  );
CREATE POLICY "feedback screenshots are never replaced" ON storage.objects AS RESTRICTIVE
  FOR UPDATE TO authenticated USING (bucket_id <> 'feedback-screenshots');
CREATE POLICY "feedback screenshots are never removed" ON storage.objects AS RESTRICTIVE
  FOR DELETE TO authenticated USING (bucket_id <> 'feedback-screenshots');
