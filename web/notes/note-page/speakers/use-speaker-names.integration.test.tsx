import { act, renderHook, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../../tools/service-standin";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../../platform/service/page-standin";
import { installFakeMediaElement, mediaCalls } from "../../audio/fake-media-element";
import type { SpeakerNamesOptions } from "./use-speaker-names";

const NOTE = "00000000-0000-4000-8000-000000000041";
const utterances = [
  { speaker: "A", text: "one", start: 0, end: 4 },
  { speaker: "B", text: "two", start: 4, end: 9 },
  { speaker: "A", text: "three", start: 9, end: 8 },
];

describe("speaker names against the service", () => {
  let standin: Standin;
  let ada: string;

  beforeAll(async () => {
    standin = await startPageStandin();
  });
  afterAll(() => stopPageStandin(standin));
  beforeEach(async () => {
    ada = resetWithUser(standin);
    standin.control.insertRows("notes", [
      { id: NOTE, user_id: ada, speaker_labels: { B: "Linus" } },
    ]);
    vi.resetModules();
    installFakeMediaElement();
    await signInPageClient();
  });

  async function renderNames(overrides: Partial<SpeakerNamesOptions> = {}) {
    const { useSpeakerNames } = await import("./use-speaker-names");
    const element = document.createElement("audio");
    const onError = vi.fn();
    const options: SpeakerNamesOptions = {
      noteId: NOTE,
      initialLabels: { B: "Linus" },
      utterances,
      audioRef: { current: element },
      singlePlayable: true,
      onError,
      ...overrides,
    };
    const hook = renderHook(() => useSpeakerNames(options));
    return { ...hook, element, onError };
  }

  const speakerCalls = () =>
    standin.control.requests().filter((request) => request.path === "/functions/v1/speakers");
  const storedLabels = () => standin.control.rows("notes")[0].speaker_labels;

  it("names every utterance of a speaker, stores it and teaches the service the voice", async () => {
    const { result, onError } = await renderNames();
    expect(result.current.names).toEqual(["A", "Linus"]);
    act(() => result.current.openNaming("A", 2));
    expect(result.current.target).toEqual({ speaker: "A", index: 2, name: "A" });
    await act(() => result.current.saveName("Grace", true));
    expect(result.current.target).toBeNull();
    expect(result.current.names).toEqual(["Grace", "Linus"]);
    expect(storedLabels()).toEqual({ A: "Grace", B: "Linus" });
    await waitFor(() => expect(speakerCalls()).toHaveLength(1));
    expect(speakerCalls()[0].body).toEqual({
      action: "label",
      note_id: NOTE,
      raw_label: "A",
      display_name: "Grace",
    });
    await waitFor(() =>
      expect(standin.control.rows("speaker_profiles")).toEqual([
        expect.objectContaining({ user_id: ada, display_name: "Grace" }),
      ]),
    );
    expect(onError).not.toHaveBeenCalled();
  });

  it("shows the raw label where the stored name is empty, in the names and the naming", async () => {
    const { result } = await renderNames({ initialLabels: { A: "", B__1: "" } });
    expect(result.current.names).toEqual(["A", "B"]);
    expect([result.current.displayName("A", 2), result.current.displayName("B", 1)]).toEqual([
      "A",
      "B",
    ]);
    act(() => result.current.openNaming("B", 1));
    expect(result.current.target).toEqual({ speaker: "B", index: 1, name: "B" });
  });

  it("puts the names back and says so when the write is refused", async () => {
    standin.control.injectFault({ match: "/rest/v1/notes", method: "PATCH", status: 500 });
    const { result, onError } = await renderNames();
    act(() => result.current.openNaming("B", 1));
    await act(() => result.current.saveName("Eve", false));
    expect(result.current.displayName("B", 1)).toBe("Linus");
    expect(onError).toHaveBeenCalledWith("Couldn't save the speaker name.");
    expect(speakerCalls()).toHaveLength(0);
  });

  it("plays a clip to its end, switches clips, and stops a clip when the dialog closes", async () => {
    const { result, element } = await renderNames();
    const [first, , last] = utterances.map((u, index) => ({ ...u, id: String(index), index }));
    act(() => result.current.openLabelDialog());
    act(() => result.current.toggleClip(first));
    expect([result.current.playingClipId, element.currentTime, mediaCalls.played]).toEqual([
      "0",
      0,
      1,
    ]);
    act(() => result.current.checkClipEnd(3.9));
    expect(result.current.playingClipId).toBe("0");
    act(() => result.current.checkClipEnd(4));
    expect([result.current.playingClipId, mediaCalls.paused]).toEqual([null, 1]);

    act(() => result.current.toggleClip(first));
    act(() => result.current.toggleClip(last));
    expect([result.current.playingClipId, element.currentTime]).toEqual(["2", 9]);
    act(() => result.current.checkClipEnd(9));
    expect(result.current.playingClipId).toBeNull();

    act(() => result.current.toggleClip(first));
    act(() => result.current.closeLabelDialog());
    expect([result.current.playingClipId, result.current.labelDialogOpen]).toEqual([null, false]);
  });

  it("plays no clip without a single playable recording", async () => {
    const { result } = await renderNames({ singlePlayable: false });
    act(() => result.current.toggleClip({ id: "0", index: 0, start: 0, end: 4, text: "one" }));
    expect([result.current.playingClipId, mediaCalls.played]).toEqual([null, 0]);
  });

  it("lists the user's voice profiles through the service", async () => {
    standin.control.insertRows("speaker_profiles", [
      { user_id: ada, display_name: "Grace", match_count: 3 },
      { user_id: ada, display_name: " ", match_count: 9 },
    ]);
    const { listVoiceProfiles } = await import("./speaker-service");
    expect(await listVoiceProfiles()).toEqual([
      expect.objectContaining({ display_name: "Grace", match_count: 3 }),
    ]);
  });
});
