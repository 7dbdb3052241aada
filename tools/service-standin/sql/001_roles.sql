-- The roles each request runs as: "anon" for the public client key alone, "authenticated" for a
-- signed-in user. Neither may bypass row-level security; the stand-in's own connection is the
-- superuser and switches to one of them with SET LOCAL ROLE for every request.
-- Roles belong to the whole server, which the stand-in creates afresh for every run.
CREATE ROLE anon NOLOGIN NOINHERIT NOBYPASSRLS;
CREATE ROLE authenticated NOLOGIN NOINHERIT NOBYPASSRLS;

-- Extensions live outside the exposed schema, so their functions are not remote procedures.
CREATE SCHEMA extensions;
CREATE EXTENSION pgcrypto WITH SCHEMA extensions;

-- Tables, sequences and functions that later migrations create in "public" are open to both roles;
-- what each user reaches is decided by the tables' row-level security policies.
GRANT USAGE ON SCHEMA public TO anon, authenticated;
ALTER DEFAULT PRIVILEGES IN SCHEMA public
  GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO anon, authenticated;
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO anon, authenticated;
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT EXECUTE ON FUNCTIONS TO anon, authenticated;
