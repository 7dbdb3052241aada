-- Codes the auth functions mail for a new account or a password reset: one live code per address
-- and purpose, kept hashed; a new code replaces the old one.
CREATE TABLE standin.one_time_codes (
  email text NOT NULL,
  purpose text NOT NULL CHECK (purpose IN ('signup', 'reset_password')),
  code_hash text NOT NULL,
  -- The new account's password, hashed, until its code is verified.
  password_hash text,
  expires_at timestamptz NOT NULL,
  failed_tries integer NOT NULL DEFAULT 0,
  PRIMARY KEY (email, purpose)
);

-- The mail the service sent: what a test reads instead of a mailbox.
CREATE TABLE standin.mail_outbox (
  id bigserial PRIMARY KEY,
  email text NOT NULL,
  purpose text NOT NULL,
  code text NOT NULL
);
