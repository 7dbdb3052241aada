-- The notes, their audio records and their links to calendar events, as far as the notes list,
-- labels and deletion read them. The upload pipeline's migrations create these tables; here only
-- what is missing is added, so that either may run first. The notes' changes are published.
CREATE TABLE IF NOT EXISTS public.audio_files (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE
);
ALTER TABLE public.audio_files
  -- The object's name in the bucket "audio".
  ADD COLUMN IF NOT EXISTS storage_path text NOT NULL,
  ADD COLUMN IF NOT EXISTS source text NOT NULL DEFAULT 'mic',
  ADD COLUMN IF NOT EXISTS duration_sec double precision CHECK (duration_sec >= 0),
  ADD COLUMN IF NOT EXISTS audio_deleted boolean NOT NULL DEFAULT false,
  ADD COLUMN IF NOT EXISTS created_at timestamptz NOT NULL DEFAULT now();

CREATE TABLE IF NOT EXISTS public.notes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE
);
ALTER TABLE public.notes
  ADD COLUMN IF NOT EXISTS title text,
  -- "ready", "pending", "processing" or "failed"; empty counts as "ready".
  ADD COLUMN IF NOT EXISTS status text
    CHECK (status IN ('', 'ready', 'pending', 'processing', 'failed')),
  ADD COLUMN IF NOT EXISTS recorded_at timestamptz,
  ADD COLUMN IF NOT EXISTS created_at timestamptz NOT NULL DEFAULT now(),
  ADD COLUMN IF NOT EXISTS archived_at timestamptz,
  ADD COLUMN IF NOT EXISTS audio_file_id uuid REFERENCES public.audio_files (id) ON DELETE SET NULL,
  -- More than one for a note made by merging.
  ADD COLUMN IF NOT EXISTS audio_file_ids uuid[] NOT NULL DEFAULT '{}';

CREATE TABLE IF NOT EXISTS public.calendar_events (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  title text,
  start_time timestamptz NOT NULL,
  end_time timestamptz NOT NULL
);

CREATE TABLE IF NOT EXISTS public.note_calendar_events (
  note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
  calendar_event_id uuid NOT NULL REFERENCES public.calendar_events (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  PRIMARY KEY (note_id, calendar_event_id)
);

ALTER TABLE public.audio_files ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.notes ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.calendar_events ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.note_calendar_events ENABLE ROW LEVEL SECURITY;

-- Owner-only rules, under the names the pipeline's migrations give them when they ran first.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_policies
                 WHERE tablename = 'audio_files' AND policyname = 'own audio files') THEN
    CREATE POLICY "own audio files" ON public.audio_files FOR ALL TO authenticated
      USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_policies
                 WHERE tablename = 'notes' AND policyname = 'own notes') THEN
    CREATE POLICY "own notes" ON public.notes FOR ALL TO authenticated
      USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_policies
                 WHERE tablename = 'calendar_events' AND policyname = 'own events') THEN
    REVOKE ALL ON public.calendar_events FROM anon, authenticated;
    GRANT SELECT ON public.calendar_events TO authenticated;
    CREATE POLICY "own events" ON public.calendar_events FOR SELECT TO authenticated
      USING (user_id = auth.uid());
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_policies
                 WHERE tablename = 'note_calendar_events'
                   AND policyname = 'links of own notes') THEN
    CREATE POLICY "links of own notes" ON public.note_calendar_events FOR ALL TO authenticated
      USING (user_id = auth.uid())
      WITH CHECK (
        user_id = auth.uid()
        AND EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid())
        AND EXISTS (SELECT 1 FROM public.calendar_events e
                    WHERE e.id = calendar_event_id AND e.user_id = auth.uid())
      );
  END IF;
END
$$;

SELECT realtime.publish('public.notes');
