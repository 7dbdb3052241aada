// HS256 JSON web tokens signed with a secret made for this run: access tokens and the tokens of
// signed storage addresses.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

export interface AccessClaims {
  sub: string;
  email: string;
  role: string;
  aud: string;
  session_id: string;
  iat: number;
  exp: number;
  iss: string;
}

export type VerifyResult<Claims> =
  { ok: true; claims: Claims } | { ok: false; reason: "malformed" | "signature" | "expired" };

const HEADER = Buffer.from(JSON.stringify({ alg: "HS256", typ: "JWT" })).toString("base64url");

export class JwtSigner {
  private readonly secret = randomBytes(32);

  sign(claims: { exp: number }): string {
    const payload = Buffer.from(JSON.stringify(claims)).toString("base64url");
    return `${HEADER}.${payload}.${this.signature(`${HEADER}.${payload}`)}`;
  }

  /** Checks the signature and, against `nowSeconds`, the expiry. */
  verify<Claims extends { exp: number }>(token: string, nowSeconds: number): VerifyResult<Claims> {
    const parts = token.split(".");
    if (parts.length !== 3) return { ok: false, reason: "malformed" };
    const [head, payload, signature] = parts;
    const expected = Buffer.from(this.signature(`${head}.${payload}`));
    const given = Buffer.from(signature);
    if (expected.length !== given.length || !timingSafeEqual(expected, given)) {
      return { ok: false, reason: "signature" };
    }
    let claims: Claims;
    try {
      const header = JSON.parse(Buffer.from(head, "base64url").toString("utf8")) as {
        alg?: string;
      };
      if (header.alg !== "HS256") return { ok: false, reason: "malformed" };
      claims = JSON.parse(Buffer.from(payload, "base64url").toString("utf8")) as Claims;
    } catch {
      return { ok: false, reason: "malformed" };
    }
    if (typeof claims.exp !== "number" || claims.exp <= nowSeconds) {
      return { ok: false, reason: "expired" };
    }
    return { ok: true, claims };
  }

  private signature(input: string): string {
    return createHmac("sha256", this.secret).update(input).digest("base64url");
  }
}
