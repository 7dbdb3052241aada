// Personal API keys at the hosted service: listing the active ones, creating one (whose full text
// only the creation answers) and revoking one. Keys are never deleted.
import type { TFunction } from "i18next";
import { serviceClient } from "../../platform/service/client";
import type { ServiceError } from "../shared/service-error";

export interface ApiKey {
  id: string;
  name: string;
  key_prefix: string;
  last_four: string;
  created_at: string;
  last_used_at: string | null;
  revoked_at: string | null;
}

/** A row of the creation's answer; `key` is the full key. */
export interface CreatedApiKey {
  id: string;
  name: string;
  key: string;
  prefix: string;
  last_four: string;
  created_at: string;
}

export const MAX_API_KEY_NAME_LENGTH = 80;
const LIMIT_EXCEEDED = "53400";
const API_KEY_COLUMNS = "id, name, key_prefix, last_four, created_at, last_used_at, revoked_at";

export const CREATE_FAILED = "Couldn't create that API key. Please try again in a moment.";
export const LIMIT_REACHED =
  "You've reached the maximum of 25 active API keys. Revoke one to create another.";

/** The message for a name as typed, or null when it may be sent (trimmed). */
export function apiKeyNameProblem(name: string): string | null {
  const trimmed = name.trim();
  if (trimmed === "") return "Name is required";
  if (trimmed.length > MAX_API_KEY_NAME_LENGTH) return "Name must be 80 characters or less";
  return null;
}

export function createFailureMessage(error: ServiceError): string {
  return error.code === LIMIT_EXCEEDED ? LIMIT_REACHED : CREATE_FAILED;
}

/** "Never" for no value, "Unknown" for one that is no date, else the date (year, short month,
 *  day) in the web view's locale. */
export function formatLastUsed(value: string | null | undefined, t: TFunction): string {
  if (!value) return t("Never");
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return t("Unknown");
  return date.toLocaleDateString(undefined, { year: "numeric", month: "short", day: "numeric" });
}

/** How a listed key is shown: its prefix, an ellipsis and its last four characters. */
export const maskedKey = (key: Pick<ApiKey, "key_prefix" | "last_four">) =>
  `${key.key_prefix}…${key.last_four}`;

/** The list row of a key just made, without its full text. */
export function listedKey(created: CreatedApiKey): ApiKey {
  return {
    id: created.id,
    name: created.name,
    key_prefix: created.prefix,
    last_four: created.last_four,
    created_at: created.created_at,
    last_used_at: null,
    revoked_at: null,
  };
}

/** The creation's answer for a log line: every full key taken out. */
export function withoutKeys(answer: unknown): unknown {
  if (!Array.isArray(answer)) return answer;
  return answer.map((row: unknown) => {
    if (typeof row !== "object" || row === null) return row;
    // eslint-disable-next-line @typescript-eslint/no-unused-vars
    const { key, ...rest } = row as Record<string, unknown>;
    return rest;
  });
}

export async function listApiKeys(): Promise<{ keys: ApiKey[]; error: ServiceError | null }> {
  const { data, error } = await serviceClient
    .from("api_keys")
    .select(API_KEY_COLUMNS)
    .is("revoked_at", null)
    .order("created_at", { ascending: false });
  return { keys: (data as ApiKey[] | null) ?? [], error };
}

export async function createApiKey(
  name: string,
): Promise<{ answer: unknown; error: ServiceError | null }> {
  const { data, error } = await serviceClient.rpc("create_api_key", { p_name: name });
  return { answer: data, error };
}

/** The first row of a creation's answer when it holds a key. */
export function createdKeyOf(answer: unknown): CreatedApiKey | null {
  const row: unknown = Array.isArray(answer) ? answer[0] : undefined;
  if (typeof row !== "object" || row === null) return null;
  const created = row as Partial<CreatedApiKey>;
  return typeof created.key === "string" && created.key !== "" ? (created as CreatedApiKey) : null;
}

export async function revokeApiKey(id: string): Promise<{ error: ServiceError | null }> {
  const { error } = await serviceClient
    .from("api_keys")
    .update({ revoked_at: new Date().toISOString() })
    .eq("id", id);
  return { error };
}
