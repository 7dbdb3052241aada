-- The "referral-code" function's answer per user: the invite link and the credit in cents, set
-- by tests through the control. Outside the exposed schema: only the function reads it.
CREATE TABLE standin.referral_codes (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  link text,
  pending_cents integer NOT NULL DEFAULT 0,
  available_cents integer NOT NULL DEFAULT 0
);
