-- Conversations with the assistant and their messages, written by the "chat" function as the
-- caller; the model list the pickers read; and the part of the note shares that the chat's
-- access check and the context picker's "Shared" tab need (the sharing issue owns the rest).
CREATE TABLE public.chats (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  title text,
  note_id uuid REFERENCES public.notes (id) ON DELETE SET NULL,
  note_ids uuid[],
  label_id uuid REFERENCES public.labels (id) ON DELETE SET NULL,
  status text NOT NULL DEFAULT 'idle' CHECK (status IN ('processing', 'idle')),
  model_id text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX chats_user_updated ON public.chats (user_id, updated_at DESC);

CREATE TABLE public.chat_messages (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  chat_id uuid NOT NULL REFERENCES public.chats (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  role text NOT NULL CHECK (role IN ('user', 'assistant')),
  content text NOT NULL DEFAULT '',
  status text NOT NULL DEFAULT 'complete' CHECK (status IN ('streaming', 'complete', 'error')),
  model_id text,
  provider text,
  metadata jsonb NOT NULL DEFAULT '{}'::jsonb,
  usage jsonb NOT NULL DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX chat_messages_chat_created ON public.chat_messages (chat_id, created_at);

ALTER TABLE public.chats ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.chat_messages ENABLE ROW LEVEL SECURITY;
CREATE POLICY "own chats" ON public.chats FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
CREATE POLICY "messages of own chats" ON public.chat_messages FOR ALL TO authenticated
  USING (user_id = auth.uid())
  WITH CHECK (
    user_id = auth.uid()
    AND EXISTS (SELECT 1 FROM public.chats c WHERE c.id = chat_id AND c.user_id = auth.uid())
  );

SELECT realtime.publish('public.chats');
SELECT realtime.publish('public.chat_messages');

-- The models offered to the pickers; every signed-in user reads the enabled ones.
CREATE TABLE public.llm_models (
  id text PRIMARY KEY,
  label text NOT NULL,
  provider text NOT NULL,
  use_cases text[] NOT NULL DEFAULT '{}',
  description text,
  enabled boolean NOT NULL DEFAULT true,
  sort_order integer NOT NULL DEFAULT 0
);
ALTER TABLE public.llm_models ENABLE ROW LEVEL SECURITY;
CREATE POLICY "enabled models" ON public.llm_models FOR SELECT TO authenticated USING (enabled);

INSERT INTO public.llm_models (id, label, provider, use_cases, description, enabled, sort_order)
VALUES
  ('quill-large', 'Quill Large', 'quillmoor', '{chat,summary}', 'Thorough answers', true, 1),
  ('quill-fast', 'Quill Fast', 'quillmoor', '{chat}', 'Quick answers', true, 2),
  ('scribe-2', 'Scribe 2', 'inkwell', '{summary}', '', true, 3),
  ('retired-1', 'Retired One', 'inkwell', '{chat,summary}', 'No longer offered', false, 0);
