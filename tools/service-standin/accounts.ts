// Accounts, sessions, refresh tokens and pending provider sign-ins of the auth service, kept in
// the auth schema. The service reads and writes them as the database's superuser.
import { randomBytes, randomUUID } from "node:crypto";
import { DbError, type Database } from "./db/database";
import type { Row } from "./db/protocol";

export interface Account {
  id: string;
  email: string;
  createdAt: string;
  lastSignInAt: string | null;
}

/** A provider sign-in waiting for its code to be exchanged (code flow). */
export interface FlowState {
  userId: string;
  codeChallenge: string;
  method: "s256" | "plain";
  expiresAtMs: number;
}

export type RefreshOutcome =
  | { ok: true; sessionId: string; userId: string }
  | { ok: false; reason: "not_found" | "already_used" };

const ACCOUNT_COLUMNS = `id::text, email, to_json(created_at) #>> '{}' AS created_at,
  to_json(last_sign_in_at) #>> '{}' AS last_sign_in_at`;

export function randomToken(bytes = 24): string {
  return randomBytes(bytes).toString("base64url");
}

export function normalEmail(email: string): string {
  return email.trim().toLowerCase();
}

function account(row: Row | undefined): Account | undefined {
  if (!row) return undefined;
  return {
    id: String(row.id),
    email: String(row.email),
    createdAt: String(row.created_at),
    lastSignInAt: row.last_sign_in_at === null ? null : String(row.last_sign_in_at),
  };
}

export class Accounts {
  constructor(private readonly db: Database) {}

  /** Adds an account (for seeding; synchronous). */
  addSync(email: string, password: string, id: string = randomUUID(), nowIso: string): Account {
    const normalized = normalEmail(email);
    try {
      const [row] = this.db.adminSync(
        `INSERT INTO auth.users (id, email, encrypted_password, created_at)
         VALUES ($1, $2, extensions.crypt($3, extensions.gen_salt('bf', 4)), $4)
         RETURNING ${ACCOUNT_COLUMNS}`,
        [id, normalized, password, nowIso],
      );
      return account(row)!;
    } catch (error) {
      if (error instanceof DbError && error.code === "23505") {
        throw new Error(`An account for ${normalized} exists`);
      }
      throw error;
    }
  }

  async byId(id: string): Promise<Account | undefined> {
    const [row] = await this.db.admin(`SELECT ${ACCOUNT_COLUMNS} FROM auth.users WHERE id = $1`, [
      id,
    ]);
    return account(row);
  }

  /** The account when the password matches it. */
  async withPassword(email: string, password: string): Promise<Account | undefined> {
    const [row] = await this.db.admin(
      `SELECT ${ACCOUNT_COLUMNS} FROM auth.users
       WHERE email = $1 AND encrypted_password = extensions.crypt($2, encrypted_password)`,
      [normalEmail(email), password],
    );
    return account(row);
  }

  async recordSignIn(userId: string, nowIso: string): Promise<Account> {
    const [row] = await this.db.admin(
      `UPDATE auth.users SET last_sign_in_at = $2 WHERE id = $1 RETURNING ${ACCOUNT_COLUMNS}`,
      [userId, nowIso],
    );
    return account(row)!;
  }

  /** Opens a session and answers its id with its first refresh token. */
  async openSession(userId: string): Promise<{ sessionId: string; refreshToken: string }> {
    const sessionId = randomUUID();
    const refreshToken = randomToken();
    await this.db.run({
      role: "admin",
      statements: [
        {
          text: "INSERT INTO auth.sessions (id, user_id) VALUES ($1, $2)",
          values: [sessionId, userId],
        },
        {
          text: "INSERT INTO auth.refresh_tokens (token, session_id) VALUES ($1, $2)",
          values: [refreshToken, sessionId],
        },
      ],
    });
    return { sessionId, refreshToken };
  }

  async issueRefreshToken(sessionId: string): Promise<string> {
    const token = randomToken();
    await this.db.admin("INSERT INTO auth.refresh_tokens (token, session_id) VALUES ($1, $2)", [
      token,
      sessionId,
    ]);
    return token;
  }

  /** Spends a refresh token of a live session; each token is spent by its first use. */
  async spendRefreshToken(token: string): Promise<RefreshOutcome> {
    const [spent] = await this.db.admin(
      `UPDATE auth.refresh_tokens r SET spent = true
       FROM auth.sessions s
       WHERE r.token = $1 AND NOT r.spent AND s.id = r.session_id AND NOT s.revoked
       RETURNING s.id::text AS session_id, s.user_id::text AS user_id`,
      [token],
    );
    if (spent)
      return { ok: true, sessionId: String(spent.session_id), userId: String(spent.user_id) };
    const [known] = await this.db.admin(
      `SELECT r.spent FROM auth.refresh_tokens r JOIN auth.sessions s ON s.id = r.session_id
       WHERE r.token = $1 AND NOT s.revoked`,
      [token],
    );
    return { ok: false, reason: known ? "already_used" : "not_found" };
  }

  async sessionIsLive(sessionId: string): Promise<boolean> {
    const [row] = await this.db.admin("SELECT 1 FROM auth.sessions WHERE id = $1 AND NOT revoked", [
      sessionId,
    ]);
    return row !== undefined;
  }

  /** Revokes the user's sessions: all ("global"), the current one ("local") or the others. */
  async revokeSessions(userId: string, currentSessionId: string, scope: string): Promise<void> {
    const update = "UPDATE auth.sessions SET revoked = true WHERE user_id = $1";
    if (scope === "global") await this.db.admin(update, [userId]);
    else if (scope === "local")
      await this.db.admin(`${update} AND id = $2`, [userId, currentSessionId]);
    else if (scope === "others") {
      await this.db.admin(`${update} AND id <> $2`, [userId, currentSessionId]);
    }
  }

  async addFlowState(code: string, flow: FlowState): Promise<void> {
    await this.db.admin(
      `INSERT INTO auth.flow_states (auth_code, user_id, code_challenge, method, expires_at)
       VALUES ($1, $2, $3, $4, to_timestamp($5 / 1000.0))`,
      [code, flow.userId, flow.codeChallenge, flow.method, flow.expiresAtMs],
    );
  }

  async flowState(code: string): Promise<FlowState | undefined> {
    const [row] = await this.db.admin(
      `SELECT user_id::text, code_challenge, method,
              (extract(epoch FROM expires_at) * 1000)::float8 AS expires_at_ms
       FROM auth.flow_states WHERE auth_code = $1`,
      [code],
    );
    if (!row) return undefined;
    return {
      userId: String(row.user_id),
      codeChallenge: String(row.code_challenge),
      method: row.method as FlowState["method"],
      expiresAtMs: Number(row.expires_at_ms),
    };
  }

  /** Spends a flow state; false when another exchange spent it first. */
  async spendFlowState(code: string): Promise<boolean> {
    const rows = await this.db.admin(
      "DELETE FROM auth.flow_states WHERE auth_code = $1 RETURNING 1",
      [code],
    );
    return rows.length === 1;
  }

  /** The account the provider's sign-in page signs in as; null cancels every sign-in. */
  setProviderAccountSync(provider: string, email: string | null): void {
    if (email === null) {
      this.db.adminSync("DELETE FROM standin.provider_accounts WHERE provider = $1", [provider]);
      return;
    }
    const rows = this.db.adminSync(
      `INSERT INTO standin.provider_accounts (provider, user_id)
       SELECT $1, id FROM auth.users WHERE email = $2
       ON CONFLICT (provider) DO UPDATE SET user_id = EXCLUDED.user_id
       RETURNING user_id`,
      [provider, normalEmail(email)],
    );
    if (rows.length === 0) throw new Error(`No account for ${email}`);
  }

  async providerAccount(provider: string): Promise<Account | undefined> {
    const [row] = await this.db.admin(
      `SELECT ${ACCOUNT_COLUMNS} FROM auth.users
       WHERE id = (SELECT user_id FROM standin.provider_accounts WHERE provider = $1)`,
      [provider],
    );
    return account(row);
  }
}
