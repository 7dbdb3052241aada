-- Voice profiles the hosted service learns for a user; the service creates them (the control's
-- seeding here). Users may rename, mark and remove their own, never add or delete one.
CREATE TABLE public.speaker_profiles (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  display_name text,
  is_active boolean NOT NULL DEFAULT true,
  is_primary boolean NOT NULL DEFAULT false,
  match_count integer CHECK (match_count >= 0),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
-- At most one profile per user is the user's own voice.
CREATE UNIQUE INDEX speaker_profiles_one_primary ON public.speaker_profiles (user_id)
  WHERE is_primary;

ALTER TABLE public.speaker_profiles ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.speaker_profiles FROM anon, authenticated;
GRANT SELECT ON public.speaker_profiles TO authenticated;
GRANT UPDATE (display_name, is_primary, is_active) ON public.speaker_profiles TO authenticated;

CREATE POLICY "read own speaker profiles" ON public.speaker_profiles FOR SELECT TO authenticated
  USING (user_id = auth.uid());
CREATE POLICY "change own speaker profiles" ON public.speaker_profiles FOR UPDATE
  TO authenticated USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());

CREATE FUNCTION public.speaker_profiles_touch() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.speaker_profiles_touch() FROM anon, authenticated, PUBLIC;
CREATE TRIGGER speaker_profiles_touch BEFORE UPDATE ON public.speaker_profiles
  FOR EACH ROW EXECUTE FUNCTION public.speaker_profiles_touch();

-- An action item names its owner's profile; the pages embed it through this key's name.
ALTER TABLE public.tasks
  ADD COLUMN IF NOT EXISTS speaker_profile_id uuid,
  ADD CONSTRAINT tasks_speaker_profile_id_fkey FOREIGN KEY (speaker_profile_id)
    REFERENCES public.speaker_profiles (id) ON DELETE SET NULL;
