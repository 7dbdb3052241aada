// Phoenix channel messages as the realtime client exchanges them: protocol 2.0.0 sends each text
// frame as the list [join_ref, ref, topic, event, payload], 1.0.0 as an object with those keys.
import { isRecord } from "../http";

export type ProtocolVersion = "1.0.0" | "2.0.0";

export interface PhoenixMessage {
  joinRef: string | null;
  ref: string | null;
  topic: string;
  event: string;
  payload: unknown;
}

export const PHOENIX_TOPIC = "phoenix";

const optionalText = (value: unknown): string | null =>
  typeof value === "string" ? value : value === null || value === undefined ? null : String(value);

/** The message of a text frame, or null when the frame holds none. */
export function decodeMessage(text: string): PhoenixMessage | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  const [joinRef, ref, topic, event, payload] = Array.isArray(parsed)
    ? parsed
    : isRecord(parsed)
      ? [parsed.join_ref, parsed.ref, parsed.topic, parsed.event, parsed.payload]
      : [];
  if (typeof topic !== "string" || typeof event !== "string") return null;
  return { joinRef: optionalText(joinRef), ref: optionalText(ref), topic, event, payload };
}

export function encodeMessage(message: PhoenixMessage, version: ProtocolVersion): string {
  const { joinRef, ref, topic, event, payload } = message;
  return JSON.stringify(
    version === "1.0.0"
      ? { join_ref: joinRef, ref, topic, event, payload }
      : [joinRef, ref, topic, event, payload],
  );
}

/** The answer to a client's push, echoing its refs. */
export function reply(
  to: PhoenixMessage,
  status: "ok" | "error",
  response: Record<string, unknown> = {},
): PhoenixMessage {
  return {
    joinRef: to.joinRef,
    ref: to.ref,
    topic: to.topic,
    event: "phx_reply",
    payload: { status, response },
  };
}
