// The Obsidian plug-in's tokens at the hosted service: the valid ones listed newest first, a new
// one (whose full text only the creation answers) and revoking one. Nothing here logs a token.
import { serviceClient } from "../../platform/service/client";

export interface ObsidianToken {
  id: string;
  name: string;
  key_prefix: string;
  last_four: string;
  created_at: string;
  last_used_at: string | null;
}

/** A row of the creation's answer; `token` is the full text. */
interface CreatedToken {
  id: string;
  name: string;
  token?: string;
  prefix: string;
  last_four: string;
  created_at: string;
}

const TOKEN_COLUMNS = "id, name, key_prefix, last_four, created_at, last_used_at";
const LIMIT_EXCEEDED = "53400";
export const TOKEN_NAME = "Obsidian plugin";
export const TOKEN_LIMIT_REACHED =
  "You've reached the maximum of 10 plugin tokens. Revoke one to create another.";
export const TOKEN_CREATE_FAILED = "Couldn't create a plugin token. Please try again.";

/** The user's valid tokens, newest first; none when the read fails (logged). */
export async function listObsidianTokens(): Promise<ObsidianToken[]> {
  const { data, error } = await serviceClient
    .from("obsidian_tokens")
    .select(TOKEN_COLUMNS)
    .is("revoked_at", null)
    .order("created_at", { ascending: false });
  if (error) {
    console.error("[obsidian] list tokens failed", error);
    return [];
  }
  return (data as ObsidianToken[] | null) ?? [];
}

/** A new token: its list row and full text, or the message to show. */
export async function createObsidianToken(): Promise<
  { token: ObsidianToken; secret: string; message: null } | { message: string }
> {
  const { data, error } = await serviceClient.rpc("create_obsidian_token", { p_name: TOKEN_NAME });
  if (error) {
    console.error("[obsidian] create token failed", error);
    return {
      message: error.code === LIMIT_EXCEEDED ? TOKEN_LIMIT_REACHED : TOKEN_CREATE_FAILED,
    };
  }
  const row = (data as CreatedToken[] | null)?.[0];
  if (!row?.token) {
    console.error("[obsidian] create token returned empty");
    return { message: TOKEN_CREATE_FAILED };
  }
  return {
    secret: row.token,
    message: null,
    token: {
      id: row.id,
      name: row.name,
      key_prefix: row.prefix,
      last_four: row.last_four,
      created_at: row.created_at,
      last_used_at: null,
    },
  };
}

/** Marks the token revoked; answers whether that worked (a failure is logged). */
export async function revokeObsidianToken(id: string): Promise<boolean> {
  const { error } = await serviceClient
    .from("obsidian_tokens")
    .update({ revoked_at: new Date().toISOString() })
    .eq("id", id);
  if (error) console.error("[obsidian] revoke token failed", error);
  return !error;
}
