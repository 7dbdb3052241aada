-- Summary templates: built-in ones (no owner) that every user reads, and each user's own, which
-- only the owner writes. Sections are a JSON array of {title, description}.
CREATE TABLE public.summary_templates (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  category text NOT NULL DEFAULT 'general',
  context text,
  sections jsonb NOT NULL DEFAULT '[]',
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.summary_templates ENABLE ROW LEVEL SECURITY;
CREATE POLICY "built-in and own templates" ON public.summary_templates FOR SELECT
  TO authenticated USING (user_id IS NULL OR user_id = auth.uid());
CREATE POLICY "add own templates" ON public.summary_templates FOR INSERT TO authenticated
  WITH CHECK (user_id = auth.uid());
CREATE POLICY "change own templates" ON public.summary_templates FOR UPDATE TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
CREATE POLICY "remove own templates" ON public.summary_templates FOR DELETE TO authenticated
  USING (user_id = auth.uid());
SELECT realtime.publish('public.summary_templates');

-- One row per user: the default template and the starred ones, in the order they were starred.
-- A deleted template may stay named here.
CREATE TABLE public.user_template_prefs (
  user_id uuid PRIMARY KEY DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  default_template_id uuid,
  starred_template_ids uuid[] NOT NULL DEFAULT '{}',
  updated_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.user_template_prefs ENABLE ROW LEVEL SECURITY;
CREATE POLICY "own template prefs" ON public.user_template_prefs FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
