// PostgREST's error answers: its own codes (PGRSTnnn) and PostgreSQL's, with their statuses.
import type { DbError } from "../db/database";
import { HttpError } from "../http";

export function restError(
  status: number,
  code: string,
  message: string,
  details: string | null = null,
  hint: string | null = null,
): HttpError {
  return new HttpError(status, { code, details, hint, message });
}

/** A part of the request this layer does not understand or does not support, e.g. part
 *  "filter (eq.x)" or "select parameter (a,b)"; the details name what is wrong. */
export function parseError(part: string, details: string): HttpError {
  return restError(400, "PGRST100", `failed to parse ${part}`, details);
}

/** PostgreSQL's error classes and codes as PostgREST maps them to statuses. */
function statusOf(code: string, anonymous: boolean): number {
  const exact: Record<string, number> = {
    "23503": 409,
    "23505": 409,
    "25006": 405,
    "42883": 404,
    "42P01": 404,
    "42P17": 500,
    "P0001": 400,
    "42501": anonymous ? 401 : 403,
  };
  if (code in exact) return exact[code];
  const byClass: Record<string, number> = {
    "08": 503,
    "09": 500,
    "0L": 403,
    "0P": 403,
    "25": 500,
    "28": 403,
    "2D": 500,
    "38": 500,
    "39": 500,
    "3B": 500,
    "40": 500,
    "53": 503,
    "54": 500,
    "55": 500,
    "57": 500,
    "58": 500,
    "F0": 500,
    "HV": 500,
    "P0": 500,
    "XX": 500,
  };
  return byClass[code.slice(0, 2)] ?? 400;
}

export function fromDbError(error: DbError, anonymous: boolean): HttpError {
  const code = error.code ?? "XX000";
  return restError(
    statusOf(code, anonymous),
    code,
    error.message,
    error.detail ?? null,
    error.hint ?? null,
  );
}
