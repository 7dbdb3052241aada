-- Realtime: the changes of published tables, for the stand-in's realtime service. A published
-- table's row trigger writes each change into realtime.changes and announces its id on the
-- notification channel "standin_realtime" when the transaction commits; a rolled-back change
-- leaves neither. The service reads each announced change, decides per subscriber (as that
-- subscriber's role and claims) whether it may see it, and sends it on.
--
-- A later migration publishes its table with
--   SELECT realtime.publish('public.my_table');
-- The table needs a primary key: a DELETE or UPDATE carries only the old row's key.
CREATE SCHEMA realtime;

CREATE TABLE realtime.changes (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  schema_name text NOT NULL,
  table_name text NOT NULL,
  type text NOT NULL CHECK (type IN ('INSERT', 'UPDATE', 'DELETE')),
  -- The new row (INSERT, UPDATE) as PostgREST would answer it.
  record jsonb,
  -- The old row's primary key columns only (UPDATE, DELETE).
  old_record jsonb,
  key_columns text[] NOT NULL,
  -- [{name, type}] in column order, with the type's internal name ("uuid", "timestamptz", "_uuid").
  columns jsonb NOT NULL,
  commit_timestamp text NOT NULL
);

-- The trigger's arguments are the table's primary key columns.
CREATE FUNCTION realtime.capture_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  change_id bigint;
  old_key jsonb;
BEGIN
  IF TG_OP <> 'INSERT' THEN
    SELECT jsonb_object_agg(key_column, to_jsonb(OLD) -> key_column) INTO old_key
    FROM unnest(TG_ARGV) AS key_column;
  END IF;
  INSERT INTO realtime.changes
    (schema_name, table_name, type, record, old_record, key_columns, columns, commit_timestamp)
  VALUES (
    TG_TABLE_SCHEMA,
    TG_TABLE_NAME,
    TG_OP,
    CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE to_jsonb(NEW) END,
    old_key,
    TG_ARGV,
    (SELECT jsonb_agg(jsonb_build_object('name', a.attname, 'type', t.typname) ORDER BY a.attnum)
     FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
     WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped),
    to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')
  )
  RETURNING id INTO change_id;
  PERFORM pg_notify('standin_realtime', change_id::text);
  RETURN NULL;
END
$$;

-- Starts reporting the changes of a table (again: publishing twice changes nothing).
CREATE FUNCTION realtime.publish(target regclass) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  key_columns text;
BEGIN
  SELECT string_agg(quote_literal(a.attname), ', ' ORDER BY k.pos) INTO key_columns
  FROM pg_constraint c
  CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(num, pos)
  JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.num
  WHERE c.conrelid = target AND c.contype = 'p';
  IF key_columns IS NULL THEN
    RAISE EXCEPTION 'realtime.publish: % has no primary key', target;
  END IF;
  EXECUTE format('DROP TRIGGER IF EXISTS standin_realtime ON %s', target);
  EXECUTE format(
    'CREATE TRIGGER standin_realtime AFTER INSERT OR UPDATE OR DELETE ON %s '
    'FOR EACH ROW EXECUTE FUNCTION realtime.capture_change(%s)', target, key_columns);
END
$$;

CREATE FUNCTION realtime.unpublish(target regclass) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format('DROP TRIGGER IF EXISTS standin_realtime ON %s', target);
END
$$;

CREATE FUNCTION realtime.is_published(schema_name text, table_name text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (
    SELECT 1 FROM pg_trigger tg
    JOIN pg_class c ON c.oid = tg.tgrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE tg.tgname = 'standin_realtime' AND n.nspname = schema_name AND c.relname = table_name)
$$;
