-- The stand-in's own bookkeeping, outside every schema the service exposes: scripted facts of the
-- hosted functions and the auth provider, the catalogue the REST layer checks names against, and
-- the reset that brings a database back to its freshly migrated state.
CREATE SCHEMA standin;

-- The account the provider's sign-in page signs in as, per provider.
CREATE TABLE standin.provider_accounts (
  provider text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE
);

-- The memory function's "access" answer per user.
CREATE TABLE standin.memory_access (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  can_use_memory boolean NOT NULL
);

-- Tables, views and functions of "public", as JSON: what the REST layer may name.
CREATE FUNCTION standin.catalogue() RETURNS json
LANGUAGE sql STABLE AS $$
  WITH relations AS (
    SELECT c.oid, c.relname, c.relkind
    FROM pg_class c
    WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f')
  ),
  constraint_columns AS (
    SELECT con.oid, con.conname, con.contype, con.conrelid, con.confrelid,
      array(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(num, pos)
            JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.num
            ORDER BY k.pos) AS columns,
      array(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(num, pos)
            JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.num
            ORDER BY k.pos) AS foreign_columns
    FROM pg_constraint con
    WHERE con.contype IN ('p', 'u', 'f') AND con.conrelid IN (SELECT oid FROM relations)
  ),
  function_args AS (
    SELECT p.oid, a.type, a.mode, a.name, a.pos
    FROM pg_proc p,
      unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]),
             coalesce(p.proargmodes, array_fill('i'::"char", ARRAY[p.pronargs])),
             p.proargnames) WITH ORDINALITY AS a(type, mode, name, pos)
    WHERE p.pronamespace = 'public'::regnamespace AND a.type IS NOT NULL
  )
  SELECT json_build_object(
    'relations', coalesce((
      SELECT json_agg(json_build_object(
        'name', r.relname,
        'columns', (
          SELECT json_agg(json_build_object(
            'name', a.attname,
            'type', format_type(a.atttypid, a.atttypmod)) ORDER BY a.attnum)
          FROM pg_attribute a
          WHERE a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped),
        'primaryKey', coalesce((SELECT cc.columns FROM constraint_columns cc
                                WHERE cc.conrelid = r.oid AND cc.contype = 'p'), '{}'),
        'uniqueKeys', coalesce((SELECT json_agg(cc.columns) FROM constraint_columns cc
                                WHERE cc.conrelid = r.oid AND cc.contype IN ('p', 'u')), '[]')
      ) ORDER BY r.relname)
      FROM relations r), '[]'),
    'foreignKeys', coalesce((
      SELECT json_agg(json_build_object(
        'name', cc.conname,
        'table', (SELECT relname FROM pg_class WHERE oid = cc.conrelid),
        'columns', cc.columns,
        'foreignTable', (SELECT relname FROM pg_class WHERE oid = cc.confrelid),
        'foreignColumns', cc.foreign_columns) ORDER BY cc.conname)
      FROM constraint_columns cc
      WHERE cc.contype = 'f' AND cc.confrelid IN (SELECT oid FROM relations)), '[]'),
    'functions', coalesce((
      SELECT json_agg(json_build_object(
        'name', p.proname,
        'arguments', coalesce((
          SELECT json_agg(json_build_object(
            'name', arg.name,
            'type', format_type(arg.type, NULL),
            'hasDefault', arg.input_pos > p.pronargs - p.pronargdefaults) ORDER BY arg.pos)
          FROM (SELECT a.*, row_number() OVER (ORDER BY a.pos) AS input_pos
                FROM function_args a WHERE a.oid = p.oid AND a.mode IN ('i', 'b', 'v')) arg), '[]'),
        'resultColumns', coalesce((
          SELECT json_agg(json_build_object(
            'name', arg.name,
            'type', format_type(arg.type, NULL)) ORDER BY arg.pos)
          FROM function_args arg WHERE arg.oid = p.oid AND arg.mode IN ('o', 'b', 't')), '[]'),
        'returnsSet', p.proretset,
        'returnKind', CASE
          WHEN p.prorettype = 'void'::regtype THEN 'void'
          WHEN t.typrelid <> 0 AND t.typrelid IN (SELECT oid FROM relations) THEN 'relation'
          WHEN t.typtype = 'c' OR p.prorettype = 'record'::regtype THEN 'composite'
          ELSE 'scalar' END,
        'returnRelation', (SELECT relname FROM relations WHERE oid = t.typrelid),
        'readOnly', p.provolatile <> 'v') ORDER BY p.proname)
      FROM pg_proc p JOIN pg_type t ON t.oid = p.prorettype
      WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'), '[]')
  )
$$;

-- Every table the service keeps rows in: the exposed one and its own schemas.
CREATE FUNCTION standin.data_tables() RETURNS SETOF regclass
LANGUAGE sql STABLE AS $$
  SELECT c.oid::regclass FROM pg_class c
  WHERE c.relkind IN ('r', 'p')
    AND c.relnamespace::regnamespace::text IN ('public', 'auth', 'storage', 'standin')
$$;

-- The rows the migrations seeded (buckets and the like), which a reset puts back.
CREATE TABLE standin.seed_rows (
  table_name regclass PRIMARY KEY,
  rows json NOT NULL
);

CREATE FUNCTION standin.snapshot_seed_rows() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  t regclass;
  seeded json;
BEGIN
  DELETE FROM standin.seed_rows;
  FOR t IN SELECT * FROM standin.data_tables() WHERE data_tables <> 'standin.seed_rows'::regclass
  LOOP
    EXECUTE format('SELECT json_agg(r) FROM %s r', t) INTO seeded;
    IF seeded IS NOT NULL THEN
      INSERT INTO standin.seed_rows VALUES (t, seeded);
    END IF;
  END LOOP;
END
$$;

-- Empties every table and puts the seeded rows back; triggers and foreign-key checks are off
-- meanwhile, so the order of the tables does not matter. A request still finishing (a reply
-- whose reader went away) may lock rows in another order; when the server picks the emptying
-- as the deadlock's victim, only the emptying is rolled back and done again.
CREATE FUNCTION standin.reset() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  t regclass;
  seed record;
BEGIN
  SET LOCAL session_replication_role = replica;
  LOOP
    BEGIN
      FOR t IN SELECT * FROM standin.data_tables()
               WHERE data_tables <> 'standin.seed_rows'::regclass
      LOOP
        EXECUTE format('DELETE FROM %s', t);
      END LOOP;
      EXIT;
    EXCEPTION WHEN deadlock_detected THEN
      RAISE NOTICE 'reset lost a deadlock to a finishing request; emptying again';
    END;
  END LOOP;
  FOR seed IN SELECT * FROM standin.seed_rows LOOP
    EXECUTE format('INSERT INTO %1$s SELECT * FROM json_populate_recordset(NULL::%1$s, $1)',
                   seed.table_name) USING seed.rows;
  END LOOP;
END
$$;
