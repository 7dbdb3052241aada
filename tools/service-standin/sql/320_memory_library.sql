-- The "memory" function's library per user: memories (some holding a protected value) with
-- their citations, entities, the edges of the graph and the boards. Kept in the stand-in's own
-- schema: only the function reads and writes it, always for the calling user.
CREATE TABLE standin.memory_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  position bigserial,
  memory_kind text,
  searchable_text text NOT NULL,
  protection_mode text NOT NULL DEFAULT 'standard',
  -- Only the "reveal" action answers it.
  protected_value text,
  confidence double precision CHECK (confidence BETWEEN 0 AND 1),
  observed_at timestamptz
);

CREATE TABLE standin.memory_citations (
  memory_id uuid NOT NULL REFERENCES standin.memory_items (id) ON DELETE CASCADE,
  position bigserial,
  note_id text NOT NULL,
  transcript_char_start integer,
  source_quote_redacted text
);

CREATE TABLE standin.memory_entities (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  position bigserial,
  entity_kind text,
  display_name text NOT NULL,
  summary text,
  protected boolean NOT NULL DEFAULT false
);

-- Edges join graph node ids ("memory:" or "entity:" and the id); an end may name no node.
CREATE TABLE standin.memory_edges (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  position bigserial,
  source text NOT NULL,
  target text NOT NULL,
  kind text NOT NULL,
  label text,
  confidence double precision
);

CREATE TABLE standin.memory_boards (
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  key text NOT NULL,
  position bigserial,
  kind text NOT NULL,
  title text NOT NULL,
  -- How many of its memories a boards answer sends; its total counts them all.
  items_sent integer NOT NULL DEFAULT 8 CHECK (items_sent >= 0),
  PRIMARY KEY (user_id, key)
);

CREATE TABLE standin.memory_board_items (
  user_id uuid NOT NULL,
  board_key text NOT NULL,
  memory_id uuid NOT NULL REFERENCES standin.memory_items (id) ON DELETE CASCADE,
  position bigserial,
  PRIMARY KEY (user_id, board_key, memory_id),
  FOREIGN KEY (user_id, board_key) REFERENCES standin.memory_boards (user_id, key)
    ON DELETE CASCADE
);

-- A memory as every answer but "reveal" gives it: never the protected value.
CREATE FUNCTION standin.memory_json(m standin.memory_items) RETURNS json
LANGUAGE sql STABLE AS $$
  SELECT json_build_object(
    'id', m.id, 'searchable_text', m.searchable_text, 'memory_kind', m.memory_kind,
    'confidence', m.confidence, 'protection_mode', m.protection_mode,
    'observed_at', m.observed_at)
$$;

-- The citations of the given memories, in order.
CREATE FUNCTION standin.memory_citations_json(memory_ids uuid[]) RETURNS json
LANGUAGE sql STABLE AS $$
  SELECT coalesce(json_agg(json_build_object(
    'memory_item_id', c.memory_id, 'note_id', c.note_id,
    'transcript_char_start', c.transcript_char_start,
    'source_quote_redacted', c.source_quote_redacted) ORDER BY c.position), '[]')
  FROM standin.memory_citations c WHERE c.memory_id = ANY (memory_ids)
$$;
