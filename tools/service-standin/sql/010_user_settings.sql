-- One row of settings per user; every column but the owner has its default.
CREATE TABLE public.user_settings (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  updated_at timestamptz DEFAULT now(),
  auto_transcribe boolean DEFAULT true,
  audio_storage_mode text DEFAULT 'cloud_and_local',
  display_name text,
  username text UNIQUE,
  chat_model text DEFAULT 'auto',
  summary_model text DEFAULT 'auto',
  summary_language text DEFAULT 'Auto',
  system_language text DEFAULT 'system',
  default_task_provider text,
  vocabulary text,
  auto_share_meeting_notes boolean DEFAULT false,
  brimwatch_enabled boolean DEFAULT false,
  theme_mode text DEFAULT 'system',
  silence_timeout_min integer DEFAULT 10,
  notify_calendar_events_desktop boolean DEFAULT false,
  notify_tasks boolean DEFAULT true,
  notify_meeting_start boolean DEFAULT true,
  auto_stop_on_meeting_end boolean DEFAULT true,
  auto_record_on_meeting_start boolean DEFAULT false,
  auto_stop_immediately_on_meeting_end boolean DEFAULT false
);

ALTER TABLE public.user_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY "own settings" ON public.user_settings FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
