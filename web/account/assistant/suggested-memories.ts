// Suggested memories: facts about the user drawn from the local record of app usage, kept as
// candidates in the activity store until the user copies one into the hosted memory or rejects it.
import { failureMessage, MEMORY_REQUEST_FAILED, memoryApi } from "../../notes/memory/memory-api";
import { activityApi, type MemoryCandidate } from "./activity-api";

export interface AppUsageFact {
  /** Searched anywhere in the app name, ignoring case. */
  pattern: RegExp;
  /** "{app}" stands for the app name as the usage row gives it. */
  fact: string;
}

/** The first matching row gives an app's fact. */
export const APP_USAGE_FACTS: readonly AppUsageFact[] = [
  {
    pattern: /amazon|seller central/i,
    fact: "The user sells on Amazon (uses Amazon Seller Central).",
  },
  { pattern: /shopify/i, fact: "The user runs a Shopify store." },
  { pattern: /gmail|mail/i, fact: "The user uses email heavily for work." },
  {
    pattern: /xcode|visual studio|cursor|intellij|pycharm/i,
    fact: "The user writes software (uses {app}).",
  },
  { pattern: /figma|sketch/i, fact: "The user does design work (uses {app})." },
  { pattern: /quickbooks|xero/i, fact: "The user manages business accounting." },
];

/** 30 minutes: the least summed use that can yield a fact. */
export const APP_USAGE_FACT_MIN_MS = 1_800_000;

const ACTIVITY_MEMORY_BATCH = "desktop-activity";

/** The fact an app yields, or null. */
export function appUsageFact(app: string): string | null {
  const row = APP_USAGE_FACTS.find(({ pattern }) => pattern.test(app));
  return row ? row.fact.replaceAll("{app}", app) : null;
}

const appDedupeKey = (app: string) => `app:${app.trim().toLowerCase()}`;

/** Adds a candidate per new fact in the app usage of the last `hours` hours, one after another;
 *  answers how many were new. The first failing command ends the walk and fails the call. */
export async function deriveAppUsageFacts(hours = 24): Promise<number> {
  const usage = await activityApi.fetchAppUsage(hours);
  let added = 0;
  for (const [app, totalMs] of usage) {
    if (totalMs < APP_USAGE_FACT_MIN_MS) continue;
    const fact = appUsageFact(app);
    if (fact === null) continue;
    if (await activityApi.addCandidate(fact, true, appDedupeKey(app))) added += 1;
  }
  return added;
}

/** Copies the candidate into the user's memory. A failed memory call puts it back to "pending"
 *  and fails with an error carrying the call's text; a failed status change passes on as is. */
export async function approveCandidate(candidate: MemoryCandidate): Promise<void> {
  await activityApi.setCandidateStatus(candidate.id, "approved");
  try {
    await memoryApi.remember(candidate.text, ACTIVITY_MEMORY_BATCH, candidate.dedupeKey);
  } catch (error) {
    await activityApi.setCandidateStatus(candidate.id, "pending");
    throw new Error(failureMessage(error) ?? MEMORY_REQUEST_FAILED);
  }
  await activityApi.setCandidateStatus(candidate.id, "synced");
}

/** The dedupe key stays in the store, so the fact is never suggested again. */
export async function rejectCandidate(candidate: MemoryCandidate): Promise<void> {
  await activityApi.setCandidateStatus(candidate.id, "rejected");
}
