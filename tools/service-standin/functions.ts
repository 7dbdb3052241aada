// The functions service (/functions/v1/:name): the gateway checks the caller's token, then the
// named function answers: a test's scripted answer when there is one, else the built-in function.
import { chatFunction } from "./chat";
import { createNoteFromUpload } from "./create-note";
import { deleteAccountFunction } from "./delete-account";
import type { HeldRequests } from "./faults";
import { HttpError, json, readJson, type StandinRequest, type StandinResponse } from "./http";
import { identifyCaller, type Caller } from "./identity";
import {
  calendarAuthFunction,
  calendarSyncFunction,
  noteExportAuthFunction,
  noteExportPushFunction,
  taskAuthFunction,
} from "./integration-functions";
import { submitFeedbackFunction } from "./feedback";
import { generateSummaryFunction } from "./generate-summary";
import { memoryFunction } from "./memory";
import { mergeNotesFunction } from "./merge-notes";
import { sendCodeFunction, verifyCodeFunction } from "./one-time-codes";
import { processNoteFunction } from "./process-note";
import { referralCodeFunction } from "./referrals";
import type { StandinState } from "./state";
import { shareNoteFunction } from "./share-note";
import { speakersFunction } from "./speakers";
import { taskPushFunction } from "./task-push";

export const FUNCTIONS_PREFIX = "/functions/v1";

type HostedFunction = (
  state: StandinState,
  caller: Caller,
  body: unknown,
  path: string,
  request: StandinRequest,
) => Promise<StandinResponse>;

const FUNCTIONS: Record<string, HostedFunction> = {
  "auth-send-otp": sendCodeFunction,
  "auth-verify-otp": verifyCodeFunction,
  "delete-account": deleteAccountFunction,
  "chat": chatFunction,
  "create-note-from-upload": createNoteFromUpload,
  "generate-summary": generateSummaryFunction,
  "memory": memoryFunction,
  "merge-notes": mergeNotesFunction,
  "process-note": processNoteFunction,
  "referral-code": referralCodeFunction,
  "share-note": shareNoteFunction,
  "speakers": speakersFunction,
  "submit-feedback": submitFeedbackFunction,
  "task-management-push": taskPushFunction,
  "task-management-auth": taskAuthFunction,
  "calendar-auth": calendarAuthFunction,
  "calendar-sync": calendarSyncFunction,
  "note-export-auth": noteExportAuthFunction,
  "note-export-push": noteExportPushFunction,
  "assemblyai-token": (state, caller) => Promise.resolve(state.streaming.tokenFunction(caller)),
};

export const isBuiltInFunction = (name: string) => Object.hasOwn(FUNCTIONS, name);

/** Functions that also answer GET and DELETE; every other one answers POST only. */
const ANY_METHOD_FUNCTIONS = new Set(["share-note", "speakers"]);
const ANY_METHODS = new Set(["GET", "POST", "DELETE"]);

function acceptsMethod(name: string, method: string): boolean {
  return method === "POST" || (ANY_METHOD_FUNCTIONS.has(name) && ANY_METHODS.has(method));
}

/** A function's answer set by a test: deterministic, with no behaviour of its own. */
export interface ScriptedAnswer {
  status?: number;
  body?: unknown;
  /** A body sent as it is (text/plain unless `headers` say otherwise), instead of `body`. */
  text?: string;
  headers?: Record<string, string>;
  /** Keep the call waiting until the test releases held requests. */
  hold?: boolean;
  /** How many calls get this answer (default: every call); later scripts answer after it. */
  times?: number;
}

export class FunctionScripts {
  private readonly scripts = new Map<string, Array<ScriptedAnswer & { times: number }>>();

  add(name: string, answer: ScriptedAnswer): void {
    const queue = this.scripts.get(name) ?? [];
    queue.push({ ...answer, times: answer.times ?? Number.POSITIVE_INFINITY });
    this.scripts.set(name, queue);
  }

  has(name: string): boolean {
    return (this.scripts.get(name)?.length ?? 0) > 0;
  }

  take(name: string): ScriptedAnswer | undefined {
    const queue = this.scripts.get(name);
    const answer = queue?.[0];
    if (!queue || !answer) return undefined;
    answer.times -= 1;
    if (answer.times <= 0) queue.shift();
    return answer;
  }

  clear(): void {
    this.scripts.clear();
  }

  /** The next scripted answer of `name` as a response (after its hold), or undefined. */
  async respond(
    name: string,
    held: HeldRequests,
    path: string,
  ): Promise<StandinResponse | undefined> {
    const scripted = this.take(name);
    if (!scripted) return undefined;
    if (scripted.hold) await held.hold(`POST ${path}`);
    const status = scripted.status ?? 200;
    if (scripted.text === undefined) return json(status, scripted.body ?? null, scripted.headers);
    return {
      status,
      headers: { "Content-Type": "text/plain", ...scripted.headers },
      body: scripted.text,
    };
  }
}

export async function handleFunctions(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const name = request.url.pathname.slice(FUNCTIONS_PREFIX.length + 1);
  const builtIn = isBuiltInFunction(name) ? FUNCTIONS[name] : undefined;
  const notFound = () =>
    new HttpError(404, { code: "NOT_FOUND", message: "Requested function was not found" });
  if (!builtIn && !state.functionScripts.has(name)) throw notFound();
  if (!acceptsMethod(name, request.method))
    throw new HttpError(405, { error: "Method not allowed" });
  const caller = identifyCaller(
    state,
    request,
    () => new HttpError(401, { code: 401, message: "Invalid JWT" }),
  );
  const body = readJson(request);
  const scripted = await state.functionScripts.respond(name, state.held, request.url.pathname);
  if (scripted) return scripted;
  if (!builtIn) throw notFound();
  return builtIn(state, caller, body, request.url.pathname, request);
}
