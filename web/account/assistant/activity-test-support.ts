// Test support: the activity commands answered in memory as the native core answers them on
// macOS (recording a shortcut is accepted), over the fake bridge; any command can be made to
// refuse with a plain text, as native commands do.
import { installFakeBridge, type FakeBridge } from "../../platform/native/testing";
import type {
  ActivityFlags,
  ActivitySnapshot,
  AppUsage,
  CandidateStatus,
  HotkeyBinding,
  HotkeyStatus,
  MemoryCandidate,
} from "./activity-api";
import type { FusedContext, OnScreenContext } from "./screen-context";
import {
  DEFAULT_DICTATION_HOTKEYS,
  DEFAULT_FIELD_HOTKEYS,
  DEFAULT_HUD_HOTKEYS,
} from "./hotkey-presets";

type Args = Record<string, unknown>;

export interface ActivityDouble {
  bridge: FakeBridge;
  flags: ActivityFlags;
  hotkeys: HotkeyStatus;
  /** Oldest first, as added. */
  candidates: MemoryCandidate[];
  usage: AppUsage[];
  /** What "activity_recent" lists, newest first. */
  snapshots: ActivitySnapshot[];
  /** What "activity_search" finds. */
  searchHits: ActivitySnapshot[];
  /** Later calls of `cmd` (those whose arguments `when` picks) reject with `text` until `heal`. */
  fail(cmd: string, text?: string, when?: (args: Args) => boolean): void;
  heal(cmd: string): void;
  /** The arguments of every call to `cmd`, in order. */
  argsOf(cmd: string): unknown[];
}

/** The calls as the host receives them: its bridge sends no arguments as {}. */
export function sentCalls(bridge: FakeBridge) {
  return bridge.calls.map(({ cmd, args }) => ({ cmd, args: args ?? {} }));
}

export function candidate(
  id: number,
  text: string,
  status: CandidateStatus = "pending",
): MemoryCandidate {
  return {
    id,
    createdAt: 1_700_000_000_000 + id,
    text,
    durable: true,
    status,
    dedupeKey: `k${id}`,
  };
}

/** A timeline row with the given fields, the others empty. */
export function snapshot(id: number, fields: Partial<ActivitySnapshot> = {}): ActivitySnapshot {
  return {
    id,
    ts: 1_700_000_000_000 + id,
    lastSeenAt: 1_700_000_000_000 + id,
    sightingCount: 1,
    app: null,
    windowTitle: null,
    url: null,
    domain: null,
    content: null,
    focusedName: null,
    focusedRole: null,
    focusedPath: null,
    durationMs: null,
    ...fields,
  };
}

/** A reading of the screen with the given on-screen fields, the others empty. */
export function fusedContext(onScreen: Partial<OnScreenContext> = {}): FusedContext {
  return {
    onScreen: {
      app: null,
      windowTitle: null,
      url: null,
      focusedName: null,
      focusedRole: null,
      snippet: null,
      thread: null,
      ...onScreen,
    },
    localSnapshots: [],
    meetingMemories: [],
    cloudAnswer: null,
    cloudQuery: "",
  };
}

export function installActivityDouble(): ActivityDouble {
  const failing = new Map<string, { text: string; when: (args: Args) => boolean }>();
  const double: ActivityDouble = {
    bridge: installFakeBridge(),
    flags: {
      enabled: false,
      captureText: false,
      brimwatchEnabled: true,
      dictationEnabled: true,
      axAuthorized: false,
    },
    hotkeys: {
      hud: [...DEFAULT_HUD_HOTKEYS],
      dictation: [...DEFAULT_DICTATION_HOTKEYS],
      field: [...DEFAULT_FIELD_HOTKEYS],
      running: false,
    },
    candidates: [],
    usage: [],
    snapshots: [],
    searchHits: [],
    fail: (cmd, text = `${cmd} failed`, when = () => true) => failing.set(cmd, { text, when }),
    heal: (cmd) => failing.delete(cmd),
    argsOf: (cmd) => double.bridge.argsOf(cmd),
  };

  const handlers: Record<string, (args: Args) => unknown> = {
    activity_status: () => double.flags,
    activity_set_enabled: ({ enabled, captureText, brimwatchEnabled }) => {
      Object.assign(double.flags, { enabled, captureText, brimwatchEnabled });
      return null;
    },
    activity_set_dictation_enabled: ({ enabled }) => {
      double.flags.dictationEnabled = enabled as boolean;
      return null;
    },
    activity_request_accessibility: () => null,
    activity_hotkey_status: () => double.hotkeys,
    activity_set_hotkeys: ({ hud, dictation, field }) => {
      const list = (value: unknown) => value as HotkeyBinding[];
      double.hotkeys = { ...double.hotkeys, hud: list(hud), dictation: list(dictation) };
      if (field !== undefined) double.hotkeys.field = list(field);
      return double.hotkeys;
    },
    activity_hotkey_record: () => null,
    activity_list_candidates: ({ status }) =>
      double.candidates.filter((row) => status === undefined || row.status === status).toReversed(),
    activity_add_candidate: ({ text, durable, dedupeKey }) => {
      if (double.candidates.some((row) => row.dedupeKey === dedupeKey)) return false;
      const id = double.candidates.length + 1;
      double.candidates.push({
        ...candidate(id, text as string),
        durable: durable as boolean,
        dedupeKey: dedupeKey as string,
      });
      return true;
    },
    activity_set_candidate_status: ({ id, status }) => {
      const row = double.candidates.find((entry) => entry.id === id);
      if (row) row.status = status as CandidateStatus;
      return null;
    },
    activity_app_usage: () => double.usage,
    activity_recent: () => double.snapshots,
    activity_search: () => double.searchHits,
  };
  for (const [cmd, answer] of Object.entries(handlers)) {
    double.bridge.handle(cmd, (sent) => {
      const args = (sent ?? {}) as Args;
      const refusal = failing.get(cmd);
      if (refusal?.when(args)) throw refusal.text;
      return answer(args);
    });
  }
  return double;
}
