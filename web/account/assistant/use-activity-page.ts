// The activity page's state and actions. Every action catches its own failure and shows its toast;
// a successful one reloads the page (a shortcut change takes the answer's bindings instead).
import { useEffect, useEffectEvent, useState } from "react";
import { useToast } from "../../platform/providers/ToastProvider";
import {
  activityApi,
  type ActivityFlags,
  type HotkeyBinding,
  type HotkeySlot,
  type HotkeyStatus,
  type MemoryCandidate,
} from "./activity-api";
import { foundText, hotkeysWith, shownFlags, toastText } from "./activity-page-state";
import { approveCandidate, deriveAppUsageFacts, rejectCandidate } from "./suggested-memories";

const ACCESSIBILITY_OPENED =
  "Opened System Settings. Enable Accessibility for Velka, then return here.";

export function useActivityPage() {
  const toast = useToast();
  const [flags, setFlags] = useState<ActivityFlags | null>(null);
  const [hotkeys, setHotkeys] = useState<HotkeyStatus | null>(null);
  const [candidates, setCandidates] = useState<MemoryCandidate[]>([]);
  const [loading, setLoading] = useState(true);
  const [busyCandidate, setBusyCandidate] = useState<number | null>(null);
  const [finding, setFinding] = useState(false);
  const current = shownFlags(flags);

  const read = () =>
    Promise.all([
      activityApi.fetchActivityStatus(),
      activityApi.listCandidates(),
      activityApi.fetchHotkeyStatus().catch(() => null),
    ]);

  /** Stores a reading's answers, or keeps the last ones and reports the failure. */
  const settle = (reading: ReturnType<typeof read>) =>
    reading
      .then(
        ([switches, rows, keys]) => {
          setFlags(switches);
          if (keys) setHotkeys(keys);
          setCandidates(rows.filter(({ status }) => status !== "rejected"));
        },
        (error: unknown) => toast.error(toastText(error, "Failed to load activity")),
      )
      .finally(() => setLoading(false));

  const load = () => settle(read());

  const readOnMount = useEffectEvent(read);
  const settleOnMount = useEffectEvent(settle);
  useEffect(() => {
    void settleOnMount(readOnMount());
  }, []);

  const attempt = async (failed: string, action: () => Promise<void>) => {
    try {
      await action();
    } catch (error) {
      toast.error(toastText(error, failed));
    }
  };

  /** Asks for the accessibility permission first when the loaded switches say it is missing. */
  const accessibilityFirst = async () => {
    if (flags && !flags.axAuthorized) await activityApi.requestAccessibility();
  };

  const setSwitches = async (enabled: boolean, captureText: boolean, brimwatch: boolean) => {
    await activityApi.setActivityEnabled(enabled, captureText, brimwatch);
    await load();
  };

  /** Adds or dismisses one candidate; only its own buttons wait meanwhile. */
  const decide = async (candidate: MemoryCandidate, failed: string, work: () => Promise<void>) => {
    setBusyCandidate(candidate.id);
    await attempt(failed, async () => {
      await work();
      await load();
    });
    setBusyCandidate((busy) => (busy === candidate.id ? null : busy));
  };

  return {
    flags: current,
    hotkeys,
    candidates,
    loading,
    busyCandidate,
    finding,
    refresh: load,

    toggleBrimwatch: (on: boolean) =>
      attempt("Failed to toggle Brimwatch", async () => {
        if (!on) return setSwitches(current.enabled, current.captureText, false);
        await accessibilityFirst();
        await setSwitches(true, true, true);
      }),

    toggleCapture: (on: boolean) =>
      attempt("Failed to toggle capture", async () => {
        if (on) await accessibilityFirst();
        await setSwitches(on, current.captureText, current.brimwatchEnabled);
      }),

    toggleTextCapture: (on: boolean) =>
      attempt("Failed to toggle text capture", () =>
        setSwitches(current.enabled, on, current.brimwatchEnabled),
      ),

    toggleDictation: (on: boolean) =>
      attempt("Failed to toggle speech to text", async () => {
        await activityApi.setDictationEnabled(on);
        await load();
      }),

    openAccessibility: () =>
      attempt("Could not open Accessibility settings", async () => {
        await activityApi.requestAccessibility();
        toast.success(ACCESSIBILITY_OPENED);
        await load();
      }),

    setShortcut: (slot: HotkeySlot, binding: HotkeyBinding) =>
      attempt("Failed to set shortcut", async () => {
        await accessibilityFirst();
        const lists = hotkeysWith(hotkeys, slot, binding);
        setHotkeys(await activityApi.setHotkeys(lists.hud, lists.dictation, lists.field));
      }),

    findMemories: async () => {
      setFinding(true);
      await attempt("Distill failed", async () => {
        const count = await deriveAppUsageFacts(24);
        if (count > 0) toast.success(foundText(count));
        else toast.info(foundText(count));
        await load();
      });
      setFinding(false);
    },

    addCandidate: (candidate: MemoryCandidate) =>
      decide(candidate, "Sync failed", async () => {
        await approveCandidate(candidate);
        toast.success("Added to your memory");
      }),

    dismissCandidate: (candidate: MemoryCandidate) =>
      decide(candidate, "Failed", () => rejectCandidate(candidate)),
  };
}

export type ActivityPageModel = ReturnType<typeof useActivityPage>;
