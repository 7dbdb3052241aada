// The integrations' hosted functions: "calendar-auth", "calendar-sync", "task-management-auth",
// "note-export-auth" and "note-export-push". They act for the signed-in caller on the caller's
// own connections only; a sign-in's code is exchanged with the scripted provider
// (`oauth-providers.ts`), and the provider tokens stay in the tables, out of every answer.
import { randomBytes } from "node:crypto";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { IntegrationProvider } from "./oauth-providers";
import type { StandinState } from "./state";

type Body = Record<string, unknown>;

const CALENDAR_COLUMNS = "id, user_id, provider, provider_email, last_synced_at, created_at";
const TASK_COLUMNS =
  "id, user_id, provider, provider_email, target_list_id, target_team_id, target_team_name, created_at";
const EXPORT_COLUMNS =
  "id, user_id, provider, provider_email, target_id, target_name, target_type, auto_sync, metadata, created_at";

const TASK_PROVIDERS = new Set(["google_tasks", "todoist", "ticktick", "linear"]);
const EXPORT_NAMES: Record<string, string> = {
  notion: "Notion",
  obsidian: "Obsidian",
  slack: "Slack",
};

/** A hosted function for a signed-in caller (401 otherwise), with the body as an object. */
function forSignedInUser(
  run: (state: StandinState, userId: string, body: Body) => Promise<StandinResponse>,
) {
  return async (state: StandinState, caller: Caller, raw: unknown): Promise<StandinResponse> => {
    const userId = callerId(caller);
    if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
    return run(state, userId, isRecord(raw) ? raw : {});
  };
}

function text(body: Body, field: string): string {
  const value = body[field];
  if (typeof value !== "string" || value === "") {
    throw new HttpError(400, { error: `${field} is required` });
  }
  return value;
}

const accessToken = () => `standin-token-${randomBytes(12).toString("hex")}`;

/** The account behind a sign-in's code, or a 400 for a code that is unknown, spent, expired or
 *  issued for another provider or redirect address. */
function exchange(
  state: StandinState,
  provider: IntegrationProvider,
  body: Body,
  redirectUri: string,
): string {
  const email = state.integrations.exchange(provider, text(body, "code"), redirectUri);
  if (email === null) throw new HttpError(400, { error: "Invalid or expired authorization code" });
  return email;
}

/** The caller's connection `connectionId` in `table`, or a 404. */
async function ownConnection(
  state: StandinState,
  table: string,
  columns: string,
  userId: string,
  body: Body,
): Promise<Record<string, unknown>> {
  const [row] = await state.db.admin(
    `SELECT ${columns} FROM public.${table} WHERE id::text = $1 AND user_id = $2`,
    [text(body, "connectionId"), userId],
  );
  if (!row) throw new HttpError(404, { error: "Connection not found" });
  return row;
}

async function disconnect(state: StandinState, table: string, userId: string, body: Body) {
  const removed = await state.db.admin(
    `DELETE FROM public.${table} WHERE id::text = $1 AND user_id = $2 RETURNING id`,
    [text(body, "connectionId"), userId],
  );
  if (removed.length === 0) throw new HttpError(404, { error: "Connection not found" });
  return json(200, { success: true });
}

const unknownAction = (body: Body) =>
  new HttpError(400, { error: `Unknown action: ${String(body.action)}` });

export const calendarAuthFunction = forSignedInUser(async (state, userId, body) => {
  if (body.action === "disconnect") {
    return disconnect(state, "calendar_connections", userId, body);
  }
  if (body.action !== "connect") throw unknownAction(body);
  const provider = body.provider ?? "google";
  if (provider !== "google" && provider !== "outlook") {
    throw new HttpError(400, { error: "Unsupported provider" });
  }
  const email = exchange(state, provider, body, text(body, "redirectUri"));
  await state.db.admin(
    "DELETE FROM public.calendar_connections WHERE user_id = $1 AND provider = $2 AND provider_email = $3",
    [userId, provider, email],
  );
  const [connection] = await state.db.admin(
    `INSERT INTO public.calendar_connections (user_id, provider, provider_email, access_token,
       refresh_token, token_expires_at)
     VALUES ($1, $2, $3, $4, $5, now() + interval '1 hour') RETURNING ${CALENDAR_COLUMNS}`,
    [userId, provider, email, accessToken(), accessToken()],
  );
  return json(200, { connection });
});

export const calendarSyncFunction = forSignedInUser(async (state, userId, body) => {
  const one = body.connectionId;
  const synced = await state.db.admin(
    `UPDATE public.calendar_connections SET last_synced_at = now()
     WHERE user_id = $1 AND ($2::text IS NULL OR id::text = $2) RETURNING id`,
    [userId, typeof one === "string" ? one : null],
  );
  if (typeof one === "string" && synced.length === 0) {
    throw new HttpError(404, { error: "Connection not found" });
  }
  return json(200, { synced: synced.length });
});

export const taskAuthFunction = forSignedInUser(async (state, userId, body) => {
  switch (body.action) {
    case "connect": {
      const provider = text(body, "provider");
      if (!TASK_PROVIDERS.has(provider))
        throw new HttpError(400, { error: "Unsupported provider" });
      const email = exchange(
        state,
        provider as IntegrationProvider,
        body,
        text(body, "redirectUri"),
      );
      await state.db.admin(
        "DELETE FROM public.task_management_connections WHERE user_id = $1 AND provider = $2",
        [userId, provider],
      );
      const [connection] = await state.db.admin(
        `INSERT INTO public.task_management_connections (user_id, provider, provider_email,
           access_token, refresh_token)
         VALUES ($1, $2, $3, $4, $5) RETURNING ${TASK_COLUMNS}`,
        [userId, provider, email, accessToken(), accessToken()],
      );
      return json(200, { connection });
    }
    case "disconnect":
      return disconnect(state, "task_management_connections", userId, body);
    case "list_teams": {
      await linearConnection(state, userId, body);
      return json(200, { teams: state.integrations.account("linear")?.teams ?? [] });
    }
    case "set_team": {
      await linearConnection(state, userId, body);
      const teamId = text(body, "teamId");
      const team = state.integrations.account("linear")?.teams?.find((t) => t.id === teamId);
      if (!team) throw new HttpError(400, { error: "Team not found" });
      const [connection] = await state.db.admin(
        `UPDATE public.task_management_connections SET target_team_id = $2, target_team_name = $3
         WHERE id::text = $1 RETURNING ${TASK_COLUMNS}`,
        [text(body, "connectionId"), team.id, team.name],
      );
      return json(200, { connection });
    }
    default:
      throw unknownAction(body);
  }
});

async function linearConnection(state: StandinState, userId: string, body: Body) {
  const connection = await ownConnection(
    state,
    "task_management_connections",
    TASK_COLUMNS,
    userId,
    body,
  );
  if (connection.provider !== "linear") {
    throw new HttpError(400, { error: "Teams exist only for Linear" });
  }
}

/** A vault folder's pieces: "/" and "\" split it, blank, empty and "." pieces go; null for a
 *  folder with a ".." piece. */
export function cleanObsidianFolder(folder: string): string | null {
  const pieces = folder
    .split(/[/\\]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "" && piece !== ".");
  return pieces.includes("..") ? null : pieces.join("/");
}

async function updateExport(
  state: StandinState,
  id: unknown,
  assignments: string,
  values: unknown[],
): Promise<StandinResponse> {
  const [connection] = await state.db.admin(
    `UPDATE public.note_export_connections SET ${assignments} WHERE id = $1
     RETURNING ${EXPORT_COLUMNS}`,
    [id, ...values],
  );
  return json(200, { connection });
}

export const noteExportAuthFunction = forSignedInUser(async (state, userId, body) => {
  if (body.action === "connect") return connectExport(state, userId, body);
  if (body.action === "disconnect")
    return disconnect(state, "note_export_connections", userId, body);
  const connection = await ownConnection(
    state,
    "note_export_connections",
    EXPORT_COLUMNS,
    userId,
    body,
  );
  switch (body.action) {
    case "list_destinations": {
      const provider = connection.provider as IntegrationProvider;
      if (provider !== "notion" && provider !== "slack") {
        throw new HttpError(400, { error: "Obsidian has no destinations" });
      }
      return json(200, { destinations: state.integrations.account(provider)?.destinations ?? [] });
    }
    case "set_target":
      return updateExport(
        state,
        connection.id,
        "target_id = $2, target_name = $3, target_type = $4",
        [
          text(body, "targetId"),
          text(body, "targetName"),
          typeof body.targetType === "string" ? body.targetType : "database",
        ],
      );
    case "set_auto_sync":
      if (typeof body.autoSync !== "boolean") {
        throw new HttpError(400, { error: "autoSync must be true or false" });
      }
      return updateExport(state, connection.id, "auto_sync = $2", [body.autoSync]);
    case "set_obsidian_folder": {
      const folder = cleanObsidianFolder(typeof body.folder === "string" ? body.folder : "");
      if (folder === null)
        throw new HttpError(400, { error: 'A vault folder can\'t contain "..".' });
      return updateExport(
        state,
        connection.id,
        "metadata = metadata || jsonb_build_object('obsidian_folder', $2::text)",
        [folder],
      );
    }
    default:
      throw unknownAction(body);
  }
});

async function connectExport(state: StandinState, userId: string, body: Body) {
  const provider = text(body, "provider");
  if (!Object.hasOwn(EXPORT_NAMES, provider)) {
    throw new HttpError(400, { error: "Unsupported provider" });
  }
  const email =
    provider === "obsidian"
      ? null
      : exchange(state, provider as IntegrationProvider, body, text(body, "redirectUri"));
  const [connection] = await state.db.admin(
    `INSERT INTO public.note_export_connections (user_id, provider, provider_email, access_token)
     VALUES ($1, $2, $3, $4)
     ON CONFLICT (user_id, provider) DO UPDATE SET provider_email = EXCLUDED.provider_email,
       access_token = EXCLUDED.access_token
     RETURNING ${EXPORT_COLUMNS}`,
    [userId, provider, email, email === null ? null : accessToken()],
  );
  // Notion: a sign-in that shared exactly one database starts with it as the destination.
  const shared = state.integrations.account("notion")?.destinations ?? [];
  if (provider === "notion" && !connection.target_id && shared.length === 1) {
    const [only] = shared;
    return updateExport(
      state,
      connection.id,
      "target_id = $2, target_name = $3, target_type = $4",
      [only.id, only.title, only.type ?? "database"],
    );
  }
  return json(200, { connection });
}

interface PushedNote {
  id: string;
  title: string | null;
}

function pushResult(connection: Record<string, unknown>, note: PushedNote, today: string) {
  const title = note.title || "Untitled note";
  if (connection.provider === "obsidian") {
    const metadata = isRecord(connection.metadata) ? connection.metadata : {};
    const folder = typeof metadata.obsidian_folder === "string" ? metadata.obsidian_folder : "";
    return {
      noteId: note.id,
      status: "success",
      title,
      markdown: `# ${title}\n\nExported from Velka.\n`,
      folder: folder.replaceAll("{{date}}", today),
    };
  }
  if (!connection.target_id) {
    const missing =
      connection.provider === "slack" ? "Choose a channel first" : "Choose a database first";
    return { noteId: note.id, status: "error", error: missing };
  }
  const url =
    connection.provider === "slack"
      ? `https://slack.com/archives/${String(connection.target_id)}/p${note.id.replaceAll("-", "").slice(0, 16)}`
      : `https://www.notion.so/${note.id.replaceAll("-", "")}`;
  return { noteId: note.id, status: "success", url };
}

export const noteExportPushFunction = forSignedInUser(async (state, userId, body) => {
  const provider = text(body, "provider");
  const noteIds = body.noteIds;
  if (!Array.isArray(noteIds) || !noteIds.every((id) => typeof id === "string")) {
    throw new HttpError(400, { error: "noteIds must be a list of texts" });
  }
  const [connection] = await state.db.admin(
    `SELECT ${EXPORT_COLUMNS} FROM public.note_export_connections
     WHERE user_id = $1 AND provider = $2`,
    [userId, provider],
  );
  if (!connection) {
    throw new HttpError(400, { error: `${EXPORT_NAMES[provider] ?? provider} is not connected` });
  }
  const notes = await state.db.admin(
    "SELECT id::text AS id, title FROM public.notes WHERE user_id = $1 AND id::text = ANY ($2)",
    [userId, noteIds],
  );
  const byId = new Map(notes.map((note) => [String(note.id), note as unknown as PushedNote]));
  const today = state.nowIso().slice(0, 10);
  const results = (noteIds as string[]).map((id) => {
    const note = byId.get(id);
    return note
      ? pushResult(connection, note, today)
      : { noteId: id, status: "error", error: "Note not found" };
  });
  return json(200, { results });
});
