-- The user's labels and their assignment to notes. A name is unique per user (a second one is
-- refused with 23505); deleting a label or a note removes its assignments.
CREATE TABLE public.labels (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  -- A palette key; the pages draw any other value as gray.
  color text NOT NULL DEFAULT 'blue',
  -- Place in the user's list, 0 for the first.
  position integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT labels_user_id_name_key UNIQUE (user_id, name)
);

CREATE TABLE public.note_labels (
  note_id uuid NOT NULL REFERENCES public.notes (id) ON DELETE CASCADE,
  label_id uuid NOT NULL REFERENCES public.labels (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (note_id, label_id)
);
CREATE INDEX note_labels_label_id ON public.note_labels (label_id);

ALTER TABLE public.labels ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.note_labels ENABLE ROW LEVEL SECURITY;
CREATE POLICY "own labels" ON public.labels FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
-- Only the caller's own labels on the caller's own notes.
CREATE POLICY "labels of own notes" ON public.note_labels FOR ALL TO authenticated
  USING (user_id = auth.uid())
  WITH CHECK (
    user_id = auth.uid()
    AND EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id AND n.user_id = auth.uid())
    AND EXISTS (SELECT 1 FROM public.labels l WHERE l.id = label_id AND l.user_id = auth.uid())
  );

SELECT realtime.publish('public.labels');
SELECT realtime.publish('public.note_labels');
