// The assistant's native commands: one wrapper per command, answers and rejections passed on as
// they come (a refused command rejects with its plain error text).
import { invoke } from "../../platform/native";

export type HotkeyKind = "chord" | "double-tap" | "hold";

export interface HotkeyBinding {
  kind: HotkeyKind;
  /** A macOS virtual key code. */
  keyCode: number;
  mods: string[];
  label: string;
}

export interface HotkeyStatus {
  hud: HotkeyBinding[];
  dictation: HotkeyBinding[];
  field: HotkeyBinding[];
  /** Whether the global key hook runs. */
  running: boolean;
}

export type HotkeySlot = "hud" | "dictation" | "field";

/** The answer of "activity_status". */
export interface ActivityFlags {
  /** Activity capture. */
  enabled: boolean;
  /** On-screen text capture. */
  captureText: boolean;
  brimwatchEnabled: boolean;
  dictationEnabled: boolean;
  /** The accessibility permission has been granted. */
  axAuthorized: boolean;
}

/** A timeline row of the activity store; times in milliseconds since the epoch. */
export interface ActivitySnapshot {
  id: number;
  ts: number;
  lastSeenAt: number;
  sightingCount: number;
  app: string | null;
  windowTitle: string | null;
  url: string | null;
  domain: string | null;
  content: string | null;
  focusedName: string | null;
  focusedRole: string | null;
  focusedPath: string | null;
  durationMs: number | null;
}

export type CandidateStatus = "pending" | "approved" | "synced" | "rejected";

/** A suggested memory as the activity store keeps it. */
export interface MemoryCandidate {
  id: number;
  createdAt: number;
  text: string;
  durable: boolean;
  status: CandidateStatus;
  dedupeKey: string;
}

/** An app and its summed use in milliseconds. */
export type AppUsage = [app: string, totalMs: number];

export interface FocusedDraft {
  fieldText: string | null;
  hasFocusedField: boolean;
  hasSelection: boolean;
  selectedText: string | null;
}

export interface InsertOptions {
  /** Hide the assistant bar after inserting (default true). */
  dismissHud?: boolean;
  /** "insert", "all", "selection", "type" or "append"; any other value inserts at the caret. */
  replace?: string;
}

const REPLACE_MODES: Record<string, number> = { all: 1, selection: 2, type: 3, append: 4 };

/** The native `replaceMode` of an insertion mode's name. */
function replaceModeOf(replace: string | undefined): number {
  return replace !== undefined && Object.hasOwn(REPLACE_MODES, replace)
    ? REPLACE_MODES[replace]
    : 0;
}

export const activityApi = {
  fetchActivityStatus: () => invoke<ActivityFlags>("activity_status"),

  setActivityEnabled: (enabled: boolean, captureText: boolean, brimwatchEnabled: boolean) =>
    invoke<null>("activity_set_enabled", { enabled, captureText, brimwatchEnabled }),

  setDictationEnabled: (enabled: boolean) =>
    invoke<null>("activity_set_dictation_enabled", { enabled }),

  requestAccessibility: () => invoke<null>("activity_request_accessibility"),

  fetchHotkeyStatus: () => invoke<HotkeyStatus>("activity_hotkey_status"),

  setHotkeys: (
    hud: readonly HotkeyBinding[],
    dictation: readonly HotkeyBinding[],
    field: readonly HotkeyBinding[],
  ) => invoke<HotkeyStatus>("activity_set_hotkeys", { hud, dictation, field }),

  /** Starts recording a shortcut for `slot`, or stops with "off". */
  recordHotkey: (slot: HotkeySlot | "off") => invoke<null>("activity_hotkey_record", { slot }),

  searchActivity: (query: string, limit = 20) =>
    invoke<ActivitySnapshot[]>("activity_search", { query, limit }),

  recentActivity: (minutes = 180, limit = 40) =>
    invoke<ActivitySnapshot[]>("activity_recent", { minutes, limit }),

  /** Newest first; without a status every row, rejected ones included. */
  listCandidates: (status?: CandidateStatus) =>
    invoke<MemoryCandidate[]>("activity_list_candidates", status === undefined ? {} : { status }),

  /** True when a row was added, false when its dedupe key was there already. */
  addCandidate: (text: string, durable: boolean, dedupeKey: string) =>
    invoke<boolean>("activity_add_candidate", { text, durable, dedupeKey }),

  setCandidateStatus: (id: number, status: CandidateStatus) =>
    invoke<null>("activity_set_candidate_status", { id, status }),

  /** Largest total first. */
  fetchAppUsage: (hours = 24) => invoke<AppUsage[]>("activity_app_usage", { hours }),

  insertText: (text: string, { dismissHud = true, replace }: InsertOptions = {}) =>
    invoke<boolean>("activity_insert_text", {
      text,
      dismiss: dismissHud,
      replaceMode: replaceModeOf(replace),
    }),

  fetchFocusedDraft: () => invoke<FocusedDraft>("activity_focused_draft"),
};
