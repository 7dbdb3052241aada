// The user's one webhook endpoint at the hosted service. Its signing secret is written but never
// read back: the service answers `has_secret` instead.
import type { TFunction } from "i18next";
import { serviceClient } from "../../platform/service/client";
import type { ServiceError } from "../shared/service-error";

export const WEBHOOK_EVENTS = [
  "note.created",
  "note.ready",
  "note.failed",
  "speaker_labels.updated",
] as const;
export type WebhookEvent = (typeof WEBHOOK_EVENTS)[number];

/** Translation keys of the events' labels. */
export const WEBHOOK_EVENT_LABELS: Record<WebhookEvent, string> = {
  "note.created": "Note created",
  "note.ready": "Note ready",
  "note.failed": "Note failed",
  "speaker_labels.updated": "Speaker names updated",
};

export interface WebhookEndpoint {
  id: string;
  url: string;
  has_secret: boolean;
  events: string[] | null;
  enabled: boolean;
  created_at: string;
  last_delivery_at: string | null;
  last_delivery_status: string | null;
}

const WEBHOOK_COLUMNS =
  "id, url, has_secret, events, enabled, created_at, last_delivery_at, last_delivery_status";
const UNIQUE_VIOLATION = "23505";

export const SAVE_FAILED = "Couldn't save that webhook. Please try again in a moment.";
export const ONE_ENDPOINT_ONLY =
  "You can only have one webhook endpoint. Edit or delete your existing one.";

/** What the endpoint dialog holds. */
export interface WebhookDraft {
  url: string;
  /** Typed text; for an endpoint with a secret, blank keeps that secret. */
  secret: string;
  /** Editing only: take the stored secret away. */
  removeSecret: boolean;
  events: ReadonlySet<string>;
  enabled: boolean;
}

/** The columns a save writes; `secret` only when it is to change. */
export interface WebhookWrite {
  url: string;
  secret?: string | null;
  events: WebhookEvent[];
  enabled: boolean;
}

export const isWebhookUrl = (url: string) => /^https:\/\//i.test(url.trim());

/** The chosen events in their fixed order; unknown names are dropped. */
export const orderedEvents = (chosen: ReadonlySet<string>): WebhookEvent[] =>
  WEBHOOK_EVENTS.filter((event) => chosen.has(event));

/** The dialog's message for a draft, or null when it may be saved. */
export function webhookDraftProblem(draft: WebhookDraft): string | null {
  if (!isWebhookUrl(draft.url)) return "URL must start with https://";
  if (orderedEvents(draft.events).length === 0) return "Select at least one event.";
  return null;
}

/** The write for a draft. A new endpoint's blank secret is null; an edit sends the secret only when
 *  one is typed or removed. */
export function webhookWrite(draft: WebhookDraft, editing: boolean): WebhookWrite {
  const write: WebhookWrite = {
    url: draft.url.trim(),
    events: orderedEvents(draft.events),
    enabled: draft.enabled,
  };
  const secret = draft.secret.trim();
  if (editing && draft.removeSecret) write.secret = null;
  else if (secret !== "") write.secret = secret;
  else if (!editing) write.secret = null;
  return write;
}

/** "{{count}} event(s)", then "signed" and "paused" where they apply, joined by " · ". */
export function describeWebhookEndpoint(
  endpoint: Pick<WebhookEndpoint, "events" | "has_secret" | "enabled">,
  t: TFunction,
): string {
  const count = endpoint.events?.length ?? 0;
  const parts = [count === 1 ? t("{{count}} event", { count }) : t("{{count}} events", { count })];
  if (endpoint.has_secret) parts.push(t("signed"));
  if (!endpoint.enabled) parts.push(t("paused"));
  return parts.join(" · ");
}

export const saveFailureMessage = (error: ServiceError) =>
  error.code === UNIQUE_VIOLATION ? ONE_ENDPOINT_ONLY : SAVE_FAILED;

type EndpointAnswer = { endpoint: WebhookEndpoint | null; error: ServiceError | null };

export async function readWebhookEndpoint(): Promise<EndpointAnswer> {
  const { data, error } = await serviceClient
    .from("webhook_endpoints")
    .select(WEBHOOK_COLUMNS)
    .order("created_at", { ascending: false })
    .limit(1);
  return { endpoint: (data as WebhookEndpoint[] | null)?.[0] ?? null, error };
}

export async function createWebhookEndpoint(
  userId: string,
  write: WebhookWrite,
): Promise<EndpointAnswer> {
  const { data, error } = await serviceClient
    .from("webhook_endpoints")
    .insert({ user_id: userId, ...write })
    .select(WEBHOOK_COLUMNS)
    .single();
  return { endpoint: data as WebhookEndpoint | null, error };
}

export async function updateWebhookEndpoint(
  id: string,
  write: WebhookWrite,
): Promise<EndpointAnswer> {
  const { data, error } = await serviceClient
    .from("webhook_endpoints")
    .update(write)
    .eq("id", id)
    .select(WEBHOOK_COLUMNS)
    .single();
  return { endpoint: data as WebhookEndpoint | null, error };
}

export async function deleteWebhookEndpoint(id: string): Promise<{ error: ServiceError | null }> {
  const { error } = await serviceClient.from("webhook_endpoints").delete().eq("id", id);
  return { error };
}
