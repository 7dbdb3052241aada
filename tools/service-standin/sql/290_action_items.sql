-- Action items as the pages read and change them: the columns the notes service writes when it
-- extracts items from a note. An item may exist without a note. The link of `speaker_profile_id`
-- to the owner's speaker profile is made where that table is created.
ALTER TABLE public.tasks
  ADD COLUMN IF NOT EXISTS description text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS context text,
  ADD COLUMN IF NOT EXISTS urgency text NOT NULL DEFAULT 'low',
  ADD COLUMN IF NOT EXISTS time_to_trigger timestamptz,
  ADD COLUMN IF NOT EXISTS completed_at timestamptz,
  ADD COLUMN IF NOT EXISTS speaker_raw_label text,
  ADD COLUMN IF NOT EXISTS speaker_profile_id uuid;
CREATE INDEX IF NOT EXISTS tasks_user_status ON public.tasks (user_id, status);

-- Task-application connections with their provider tokens; the service writes them. Users read
-- theirs only through task_management_connections_safe, which leaves the tokens out.
CREATE TABLE public.task_management_connections (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  provider text NOT NULL CHECK (provider IN ('google_tasks', 'todoist', 'ticktick', 'linear')),
  provider_email text,
  access_token text,
  refresh_token text,
  target_list_id text,
  target_team_id text,
  target_team_name text,
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.task_management_connections ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.task_management_connections FROM anon, authenticated;

-- Runs as its owner (past the table's privileges), so it filters on the caller itself.
CREATE VIEW public.task_management_connections_safe AS
  SELECT id, user_id, provider, provider_email, target_list_id, target_team_id, target_team_name,
         created_at
  FROM public.task_management_connections
  WHERE user_id = auth.uid();
REVOKE ALL ON public.task_management_connections_safe FROM anon, authenticated;
GRANT SELECT ON public.task_management_connections_safe TO authenticated;
