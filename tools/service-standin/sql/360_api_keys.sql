-- Personal API keys. Only a key's SHA-256 is kept; the full key exists once, in the answer of
-- create_api_key. Users read their own rows without the hash and may only revoke them.
CREATE TABLE public.api_keys (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (name = btrim(name) AND char_length(name) BETWEEN 1 AND 80),
  key_prefix text NOT NULL,
  key_hash text NOT NULL UNIQUE,
  last_four text NOT NULL CHECK (char_length(last_four) = 4),
  created_at timestamptz NOT NULL DEFAULT now(),
  last_used_at timestamptz,
  revoked_at timestamptz
);
CREATE INDEX api_keys_active_by_user ON public.api_keys (user_id) WHERE revoked_at IS NULL;

ALTER TABLE public.api_keys ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.api_keys FROM anon, authenticated;
GRANT SELECT (id, user_id, name, key_prefix, last_four, created_at, last_used_at, revoked_at)
  ON public.api_keys TO authenticated;
GRANT UPDATE (revoked_at) ON public.api_keys TO authenticated;

CREATE POLICY "read own keys" ON public.api_keys FOR SELECT TO authenticated
  USING (user_id = auth.uid());
-- Revoking is the one change: an active key of one's own becomes revoked, never the reverse.
CREATE POLICY "revoke own active keys" ON public.api_keys FOR UPDATE TO authenticated
  USING (user_id = auth.uid() AND revoked_at IS NULL)
  WITH CHECK (user_id = auth.uid() AND revoked_at IS NOT NULL);

-- The time of revocation is the service's, whatever the caller sent.
CREATE FUNCTION public.api_keys_stamp_revocation() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.revoked_at IS NULL AND NEW.revoked_at IS NOT NULL THEN
    NEW.revoked_at := now();
  END IF;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.api_keys_stamp_revocation() FROM anon, authenticated, PUBLIC;
CREATE TRIGGER api_keys_stamp_revocation BEFORE UPDATE ON public.api_keys
  FOR EACH ROW EXECUTE FUNCTION public.api_keys_stamp_revocation();

-- Makes a key for the caller: the fixed prefix and 32 random bytes in hex. At most 25 active keys
-- per user (SQLSTATE 53400 beyond); the name is trimmed and must hold 1 to 80 characters.
CREATE FUNCTION public.create_api_key(p_name text)
RETURNS TABLE (id uuid, name text, key text, prefix text, last_four text, created_at timestamptz)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  owner uuid := auth.uid();
  clean_name text := btrim(p_name);
  new_key text;
  made public.api_keys;
BEGIN
  IF owner IS NULL THEN
    RAISE EXCEPTION 'Not signed in' USING ERRCODE = '42501';
  END IF;
  IF clean_name IS NULL OR char_length(clean_name) NOT BETWEEN 1 AND 80 THEN
    RAISE EXCEPTION 'The name must hold 1 to 80 characters' USING ERRCODE = '22023';
  END IF;
  -- One creation per user at a time, so that two parallel calls cannot pass the limit together.
  PERFORM pg_advisory_xact_lock(hashtextextended('api_keys:' || owner::text, 0));
  IF (SELECT count(*) FROM public.api_keys k WHERE k.user_id = owner AND k.revoked_at IS NULL)
      >= 25 THEN
    RAISE EXCEPTION 'You have 25 active API keys' USING ERRCODE = '53400';
  END IF;
  new_key := 'vk_live_' || encode(extensions.gen_random_bytes(32), 'hex');
  INSERT INTO public.api_keys (user_id, name, key_prefix, key_hash, last_four)
  VALUES (owner, clean_name, 'vk_live_',
          encode(extensions.digest(new_key, 'sha256'), 'hex'), right(new_key, 4))
  RETURNING * INTO made;
  RETURN QUERY SELECT made.id, made.name, new_key, made.key_prefix, made.last_four, made.created_at;
END
$$;
REVOKE EXECUTE ON FUNCTION public.create_api_key(text) FROM anon, PUBLIC;
