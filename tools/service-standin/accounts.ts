// Accounts, sessions, refresh tokens and pending provider sign-ins of the auth service.
import { createHash, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";

export interface Account {
  id: string;
  email: string;
  salt: Buffer;
  passwordDigest: Buffer;
  createdAt: string;
  lastSignInAt: string | null;
}

export interface Session {
  id: string;
  userId: string;
  revoked: boolean;
}

/** A provider sign-in waiting for its code to be exchanged (code flow). */
export interface FlowState {
  userId: string;
  codeChallenge: string;
  method: "s256" | "plain";
  expiresAtMs: number;
}

function digest(salt: Buffer, password: string): Buffer {
  return createHash("sha256").update(salt).update(password, "utf8").digest();
}

export function randomToken(bytes = 24): string {
  return randomBytes(bytes).toString("base64url");
}

export class Accounts {
  readonly users = new Map<string, Account>();
  readonly sessions = new Map<string, Session>();
  /** Refresh token to its session; a token is spent once it has been exchanged. */
  readonly refreshTokens = new Map<string, { sessionId: string; spent: boolean }>();
  readonly flowStates = new Map<string, FlowState>();
  /** Provider name to the account the provider's sign-in page signs in as. */
  readonly providerAccounts = new Map<string, string>();

  add(email: string, password: string, id: string = randomUUID(), nowIso: string): Account {
    const normalized = email.trim().toLowerCase();
    if (this.byEmail(normalized)) throw new Error(`An account for ${normalized} exists`);
    const salt = randomBytes(16);
    const account: Account = {
      id,
      email: normalized,
      salt,
      passwordDigest: digest(salt, password),
      createdAt: nowIso,
      lastSignInAt: null,
    };
    this.users.set(id, account);
    return account;
  }

  byEmail(email: string): Account | undefined {
    const normalized = email.trim().toLowerCase();
    return [...this.users.values()].find((account) => account.email === normalized);
  }

  passwordMatches(account: Account, password: string): boolean {
    return timingSafeEqual(digest(account.salt, password), account.passwordDigest);
  }

  openSession(userId: string): Session {
    const session: Session = { id: randomUUID(), userId, revoked: false };
    this.sessions.set(session.id, session);
    return session;
  }

  issueRefreshToken(sessionId: string): string {
    const token = randomToken();
    this.refreshTokens.set(token, { sessionId, spent: false });
    return token;
  }

  liveSession(sessionId: string): Session | undefined {
    const session = this.sessions.get(sessionId);
    return session && !session.revoked ? session : undefined;
  }

  clear(): void {
    this.users.clear();
    this.sessions.clear();
    this.refreshTokens.clear();
    this.flowStates.clear();
    this.providerAccounts.clear();
  }
}
