// Export of finished notes to the user's notes applications: the export connections, their
// set-up through the hosted "note-export-auth" function, and the push through "note-export-push"
// (for Obsidian, the pushed Markdown is handed to the application through an "obsidian://new"
// address).
import { buildOAuthState } from "../../platform/auth/oauth-state";
import { invokePlugin } from "../../platform/native";
import {
  functionErrorText,
  getCurrentUser,
  serviceClient,
  WEB_APP_URL,
} from "../../platform/service";
import { OAUTH_PROVIDERS } from "../../platform/service/settings";
import { authorisationUrl, SLACK_SCOPE } from "./oauth-urls";

export type NotesAppId = "notion" | "obsidian" | "slack";

/** The notes applications notes export to: the one list of what the integrations offer. */
export const NOTES_APPS: ReadonlyArray<{ id: NotesAppId; name: string; line: string }> = [
  { id: "notion", name: "Notion", line: "Sync notes & summaries to a Notion database" },
  { id: "obsidian", name: "Obsidian", line: "Sync notes into your Obsidian vault" },
  { id: "slack", name: "Slack", line: "Sync notes & summaries to a Slack channel" },
];

export const NOTES_APP_LABELS = Object.fromEntries(
  NOTES_APPS.map(({ id, name }) => [id, name]),
) as Readonly<Record<NotesAppId, string>>;

/** The display name of a provider id, or null for an unknown one. */
export function notesAppName(provider: string): string | null {
  return (NOTES_APP_LABELS as Record<string, string | undefined>)[provider] ?? null;
}

/** The display name of a provider id; the raw id for an unknown one. */
export function notesAppLabel(provider: string): string {
  return notesAppName(provider) ?? provider;
}

export interface ExportConnection {
  id: string;
  provider: string;
  provider_email: string | null;
  target_id: string | null;
  target_name: string | null;
  target_type: string | null;
  auto_sync: boolean;
  metadata: Record<string, unknown> | null;
}

export interface ExportDestination {
  id: string;
  title: string;
  type?: string;
}

export interface ExportResult {
  status: string;
  url?: string;
  error?: string;
  title?: string;
  markdown?: string;
  folder?: string;
}

export interface ExportOutcome {
  succeeded: number;
  total: number;
  results: ExportResult[];
  error: Error | null;
}

export interface ExportOptions {
  summaryId?: string;
  includeTranscript?: boolean;
}

export interface ObsidianNote {
  title: string;
  markdown: string;
  folder?: string;
}

type ConnectionAnswer = { connection: ExportConnection | null; error: Error | null };

export const EXPORT_CONNECTION_COLUMNS =
  "id, provider, provider_email, target_id, target_name, target_type, auto_sync, metadata";

/** The web page that hands a Notion or Slack sign-in's code back through the velka link. */
export const NOTES_EXPORT_REDIRECT_URI = `${WEB_APP_URL}/auth/notion`;

const CONNECTIONS_VIEW = "note_export_connections_safe";
const AUTH_FUNCTION = "note-export-auth";
const PUSH_FUNCTION = "note-export-push";
const DEFAULT_OBSIDIAN_TITLE = "Velka Note";
const OBSIDIAN_FILE_NAME_LIMIT = 120;
const OBSIDIAN_FORBIDDEN = /[/\\:?%*|"<>#^[\]]/g;
const COULD_NOT_OPEN_OBSIDIAN = "Couldn't open Obsidian.";
/** The longest address one program argument carries (Linux: 128 KiB with its final zero). */
export const OBSIDIAN_URL_LIMIT = 128 * 1024 - 1;
export const OBSIDIAN_NOTE_TOO_LONG = "This note is too long to open in Obsidian.";
export const OBSIDIAN_FOLDER_UP_REFUSED = 'A vault folder can\'t contain "..".';

/** The Obsidian vault folder of a connection; empty when none is set. */
export function obsidianFolderOf(connection: Pick<ExportConnection, "metadata">): string {
  const folder = connection.metadata?.obsidian_folder;
  return typeof folder === "string" ? folder : "";
}

/** A note title made safe as an Obsidian file name, cut by code points so that no character
 *  (an emoji's surrogate pair) is split. */
export function sanitizeObsidianFileName(title: string): string {
  const cleaned = title.replace(OBSIDIAN_FORBIDDEN, " ").trim();
  return Array.from(cleaned || DEFAULT_OBSIDIAN_TITLE)
    .slice(0, OBSIDIAN_FILE_NAME_LIMIT)
    .join("");
}

/** A vault folder as its pieces: "/" and "\\" split it, blanks around a piece, empty pieces and
 *  "." go; a ".." piece (a way out of the vault) is refused. */
export function normalizeObsidianFolder(
  text: string,
): { folder: string; error: null } | { folder: null; error: string } {
  const pieces = text
    .split(/[/\\]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "" && piece !== ".");
  if (pieces.includes("..")) return { folder: null, error: OBSIDIAN_FOLDER_UP_REFUSED };
  return { folder: pieces.join("/"), error: null };
}

/** The "obsidian://new" address that creates `note` in the vault; throws for a folder that
 *  leads out of the vault and for an address too long to hand to the opener. */
export function obsidianNewUrl({ title, markdown, folder = "" }: ObsidianNote): string {
  const cleanFolder = normalizeObsidianFolder(folder);
  if (cleanFolder.error !== null) throw new Error(cleanFolder.error);
  const fileName = sanitizeObsidianFileName(title);
  const pieces = cleanFolder.folder ? [...cleanFolder.folder.split("/"), fileName] : [fileName];
  const encodedPath = pieces.map(encodeURIComponent).join("/");
  const url = `obsidian://new?file=${encodedPath}&content=${encodeURIComponent(markdown)}`;
  if (url.length > OBSIDIAN_URL_LIMIT) throw new Error(OBSIDIAN_NOTE_TOO_LONG);
  return url;
}

/** The sign-in page of Notion or Slack, with a fresh state. */
function buildExportAuthUrl(provider: string): string {
  const state = buildOAuthState(provider);
  if (provider === "slack") {
    return authorisationUrl("slack", "/oauth/v2/authorize", [
      ["client_id", OAUTH_PROVIDERS.slack.clientId],
      ["scope", SLACK_SCOPE],
      ["redirect_uri", NOTES_EXPORT_REDIRECT_URI],
      ["state", state],
    ]);
  }
  return authorisationUrl("notion", "/v1/oauth/authorize", [
    ["client_id", OAUTH_PROVIDERS.notion.clientId],
    ["redirect_uri", NOTES_EXPORT_REDIRECT_URI],
    ["response_type", "code"],
    ["owner", "user"],
    ["state", state],
  ]);
}

function selectConnections(userId: string) {
  return serviceClient
    .from(CONNECTIONS_VIEW)
    .select(EXPORT_CONNECTION_COLUMNS)
    .eq("user_id", userId);
}

async function callAuth(
  body: Record<string, unknown>,
  errorFromAnswer = false,
): Promise<{ answer: Record<string, unknown> | null; error: Error | null }> {
  const { data, error } = await serviceClient.functions.invoke<Record<string, unknown>>(
    AUTH_FUNCTION,
    { body },
  );
  if (error) {
    const text = errorFromAnswer ? await functionErrorText(error) : error.message;
    return { answer: null, error: new Error(text) };
  }
  if (errorFromAnswer && typeof data?.error === "string" && data.error) {
    return { answer: null, error: new Error(data.error) };
  }
  return { answer: data ?? null, error: null };
}

async function callForConnection(
  body: Record<string, unknown>,
  errorFromAnswer = false,
): Promise<ConnectionAnswer> {
  const { answer, error } = await callAuth(body, errorFromAnswer);
  if (error) return { connection: null, error };
  return { connection: (answer?.connection as ExportConnection | undefined) ?? null, error: null };
}

async function getExportConnection(provider: string): Promise<ExportConnection | null> {
  const user = await getCurrentUser();
  if (!user) return null;
  const { data } = await selectConnections(user.id)
    .eq("provider", provider)
    .limit(1)
    .maybeSingle<ExportConnection>();
  return data ?? null;
}

async function listExportConnections(): Promise<ExportConnection[]> {
  const user = await getCurrentUser();
  if (!user) return [];
  const { data } = await selectConnections(user.id);
  return (data as ExportConnection[] | null) ?? [];
}

function connectExportWithCode(provider: string, code: string): Promise<ConnectionAnswer> {
  return callForConnection({
    action: "connect",
    provider,
    code,
    redirectUri: NOTES_EXPORT_REDIRECT_URI,
  });
}

function connectObsidian(): Promise<ConnectionAnswer> {
  return callForConnection({ action: "connect", provider: "obsidian" }, true);
}

async function disconnectExport(connectionId: string): Promise<{ error: Error | null }> {
  const { error } = await callAuth({ action: "disconnect", connectionId });
  return { error };
}

async function listExportDestinations(
  connectionId: string,
): Promise<{ destinations: ExportDestination[]; error: Error | null }> {
  const { answer, error } = await callAuth({ action: "list_destinations", connectionId });
  const destinations = answer?.destinations;
  return { destinations: Array.isArray(destinations) ? destinations : [], error };
}

function setExportTarget(
  connectionId: string,
  targetId: string,
  targetName: string,
  targetType = "database",
): Promise<ConnectionAnswer> {
  return callForConnection({
    action: "set_target",
    connectionId,
    targetId,
    targetName,
    targetType,
  });
}

function setExportAutoSync(connectionId: string, autoSync: boolean): Promise<ConnectionAnswer> {
  return callForConnection({ action: "set_auto_sync", connectionId, autoSync }, true);
}

function setObsidianFolder(connectionId: string, folder: string): Promise<ConnectionAnswer> {
  return callForConnection({ action: "set_obsidian_folder", connectionId, folder }, true);
}

async function pushNotesToApp(
  provider: string,
  noteIds: readonly string[],
  options: ExportOptions = {},
): Promise<{ results: ExportResult[]; error: Error | null }> {
  const body: Record<string, unknown> = {
    provider,
    noteIds,
    includeTranscript: options.includeTranscript ?? false,
  };
  if (options.summaryId) body.summaryId = options.summaryId;
  const { data, error } = await serviceClient.functions.invoke<{ results?: unknown }>(
    PUSH_FUNCTION,
    { body },
  );
  if (error) return { results: [], error: new Error(error.message) };
  return { results: Array.isArray(data?.results) ? (data.results as ExportResult[]) : [], error };
}

/** Opens the new-note address in Obsidian; throws when the address cannot be made or opened. */
async function openInObsidian(note: ObsidianNote): Promise<void> {
  const url = obsidianNewUrl(note);
  await invokePlugin("opener", "open_url", { url });
}

async function openObsidianResults(results: ExportResult[]): Promise<ExportOutcome> {
  let opened = 0;
  let firstFailure: Error | null = null;
  for (const result of results) {
    if (result.status !== "success" || !result.markdown) continue;
    try {
      await openInObsidian({
        title: result.title ?? DEFAULT_OBSIDIAN_TITLE,
        markdown: result.markdown,
        folder: result.folder,
      });
      opened += 1;
    } catch (failure) {
      firstFailure ??= failure instanceof Error ? failure : new Error(COULD_NOT_OPEN_OBSIDIAN);
    }
  }
  return { succeeded: opened, total: results.length, results, error: firstFailure };
}

async function exportNotesToApp(
  connection: Pick<ExportConnection, "provider">,
  noteIds: readonly string[],
  options: ExportOptions = {},
): Promise<ExportOutcome> {
  const { results, error } = await pushNotesToApp(connection.provider, noteIds, options);
  if (error) return { succeeded: 0, total: noteIds.length, results: [], error };
  if (connection.provider === "obsidian") return openObsidianResults(results);
  const succeeded = results.filter((result) => result.status === "success").length;
  return { succeeded, total: results.length, results, error: null };
}

export const notesExportService = {
  getExportConnection,
  listExportConnections,
  buildExportAuthUrl,
  connectExportWithCode,
  connectObsidian,
  disconnectExport,
  listExportDestinations,
  setExportTarget,
  setExportAutoSync,
  setObsidianFolder,
  pushNotesToApp,
  exportNotesToApp,
  openInObsidian,
};
