// "auth-send-otp" and "auth-verify-otp": a new account and a password reset, each confirmed with a
// 6-digit code mailed to the address. A code is kept hashed, lives 10 minutes, is spent by its
// first right answer and dies after 5 wrong ones; sending again replaces it. A reset answers alike
// whether the address has an account or not, and ends every session of the account.
import { randomInt } from "node:crypto";
import { normalEmail } from "./accounts";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import type { StandinState } from "./state";

export const CODE_LIFETIME_MS = 10 * 60 * 1000;
export const MAX_FAILED_TRIES = 5;
const MIN_PASSWORD_LENGTH = 6;
const PURPOSES = new Set(["signup", "reset_password"]);
export const INVALID_CODE = "Invalid or expired code";

type Purpose = "signup" | "reset_password";

const refuse = (error: string) => new HttpError(400, { error });

interface CodeRequest {
  email: string;
  purpose: Purpose;
  body: Record<string, unknown>;
}

function readRequest(body: unknown): CodeRequest {
  if (!isRecord(body)) throw refuse("Expected a JSON object");
  const email = typeof body.email === "string" ? normalEmail(body.email) : "";
  if (!/^[^@\s]+@[^@\s]+$/.test(email)) throw refuse("A valid email is required");
  if (typeof body.type !== "string" || !PURPOSES.has(body.type)) {
    throw refuse("type must be signup or reset_password");
  }
  return { email, purpose: body.type as Purpose, body };
}

function password(body: Record<string, unknown>, field: string): string {
  const value = body[field];
  if (typeof value !== "string" || value.length < MIN_PASSWORD_LENGTH) {
    throw refuse(`${field} must be at least ${MIN_PASSWORD_LENGTH} characters`);
  }
  return value;
}

async function accountExists(state: StandinState, email: string): Promise<boolean> {
  const rows = await state.db.admin("SELECT 1 FROM auth.users WHERE email = $1", [email]);
  return rows.length > 0;
}

const expiresAt = (state: StandinState) => (state.clock.nowMs() + CODE_LIFETIME_MS) / 1000;

export async function sendCodeFunction(
  state: StandinState,
  _caller: unknown,
  body: unknown,
): Promise<StandinResponse> {
  const { email, purpose, body: fields } = readRequest(body);
  const newPassword = purpose === "signup" ? password(fields, "password") : null;
  const exists = await accountExists(state, email);
  if (purpose === "signup" && exists) throw refuse("An account with this email already exists");
  if (purpose === "reset_password" && !exists) return json(200, { success: true });
  const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
  await state.db.run({
    role: "admin",
    statements: [
      {
        text: `INSERT INTO standin.one_time_codes
                 (email, purpose, code_hash, password_hash, expires_at, failed_tries)
               VALUES ($1, $2, extensions.crypt($3, extensions.gen_salt('bf', 4)),
                 CASE WHEN $4::text IS NULL THEN NULL
                      ELSE extensions.crypt($4, extensions.gen_salt('bf', 4)) END,
                 to_timestamp($5), 0)
               ON CONFLICT (email, purpose) DO UPDATE SET code_hash = EXCLUDED.code_hash,
                 password_hash = EXCLUDED.password_hash, expires_at = EXCLUDED.expires_at,
                 failed_tries = 0`,
        values: [email, purpose, code, newPassword, expiresAt(state)],
      },
      {
        text: "INSERT INTO standin.mail_outbox (email, purpose, code) VALUES ($1, $2, $3)",
        values: [email, purpose, code],
      },
    ],
  });
  return json(200, { success: true });
}

/** Spends the live code when `code` is right; counts a wrong try. Answers the stored password
 *  hash of a sign-up (null for a reset), or throws the refusal. */
async function spendCode(
  state: StandinState,
  email: string,
  purpose: Purpose,
  code: string,
): Promise<string | null> {
  const now = state.clock.nowMs() / 1000;
  const [spent] = await state.db.admin(
    `DELETE FROM standin.one_time_codes
     WHERE email = $1 AND purpose = $2 AND code_hash = extensions.crypt($3, code_hash)
       AND expires_at > to_timestamp($4) AND failed_tries < $5
     RETURNING password_hash`,
    [email, purpose, code, now, MAX_FAILED_TRIES],
  );
  if (spent) return spent.password_hash === null ? null : String(spent.password_hash);
  await state.db.admin(
    `UPDATE standin.one_time_codes SET failed_tries = failed_tries + 1
     WHERE email = $1 AND purpose = $2`,
    [email, purpose],
  );
  throw refuse(INVALID_CODE);
}

export async function verifyCodeFunction(
  state: StandinState,
  _caller: unknown,
  body: unknown,
): Promise<StandinResponse> {
  const { email, purpose, body: fields } = readRequest(body);
  const code = typeof fields.code === "string" ? fields.code.trim() : "";
  if (!/^\d{6}$/.test(code)) throw refuse(INVALID_CODE);
  if (purpose === "signup") {
    const passwordHash = await spendCode(state, email, purpose, code);
    const created = await state.db.admin(
      `INSERT INTO auth.users (email, encrypted_password, created_at)
       VALUES ($1, $2, to_timestamp($3)) ON CONFLICT (email) DO NOTHING RETURNING id`,
      [email, passwordHash, state.clock.nowMs() / 1000],
    );
    if (created.length === 0) throw refuse("An account with this email already exists");
    return json(200, { success: true });
  }
  const newPassword = password(fields, "new_password");
  await spendCode(state, email, purpose, code);
  await state.db.run({
    role: "admin",
    statements: [
      {
        text: `UPDATE auth.users
               SET encrypted_password = extensions.crypt($2, extensions.gen_salt('bf', 4))
               WHERE email = $1`,
        values: [email, newPassword],
      },
      {
        text: `UPDATE auth.sessions SET revoked = true
               WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)`,
        values: [email],
      },
    ],
  });
  return json(200, { success: true });
}

/** The codes mailed to `email`, oldest first. */
export function mailedCodesSync(state: StandinState, email: string): string[] {
  return state.db
    .adminSync("SELECT code FROM standin.mail_outbox WHERE email = $1 ORDER BY id", [
      normalEmail(email),
    ])
    .map((row) => String(row.code));
}
