import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../../platform/i18n";
import { AUDIO_SHARED } from "../../services/note-deletion";
import { audioActionsOffered, deleteAudioOfNote, downloadNoteAudio } from "./audio-actions";
import { DeleteAudioDialog } from "./DeleteAudioDialog";

const fetchNoteAudioBytes = vi.hoisted(() => vi.fn());
vi.mock("../../audio/note-audio", async (original) => ({
  ...(await original<typeof import("../../audio/note-audio")>()),
  fetchNoteAudioBytes,
}));

const note = {
  id: "n1",
  title: "Q3: plan/review",
  audio_files: { id: "a1", storage_path: "u/a1.ogg", source: "ble" },
};

beforeEach(() => {
  i18nInit();
  fetchNoteAudioBytes.mockReset();
});

describe("audio actions", () => {
  it.each([
    ["present", note, true],
    ["deleted", { ...note, audio_files: { ...note.audio_files, audio_deleted: true } }, false],
    ["absent", { id: "n" }, false],
  ])("are offered for audio %s: %s", (_name, subject, offered) => {
    expect(audioActionsOffered(subject)).toBe(offered);
  });

  it("saves the downloaded audio under a name made of the title", async () => {
    fetchNoteAudioBytes.mockResolvedValue(Uint8Array.from([1, 2]));
    const save = vi.fn(async () => true);
    const alert = vi.fn();
    await downloadNoteAudio(note, { save, alert });
    expect(fetchNoteAudioBytes).toHaveBeenCalledWith(note.audio_files);
    expect(save).toHaveBeenCalledWith(Uint8Array.from([1, 2]), "Q3  plan review");
    expect(alert).not.toHaveBeenCalled();
  });

  it.each([
    [new Error("Could not create audio URL."), "Could not create audio URL."],
    [new Error(""), "Could not download audio."],
  ])("alerts a failed download: %s", async (failure, text) => {
    fetchNoteAudioBytes.mockRejectedValue(failure);
    const alert = vi.fn();
    await downloadNoteAudio(note, { save: vi.fn(), alert });
    expect(alert).toHaveBeenCalledWith(text);
  });

  it("alerts a refused deletion instead of only logging it", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const alert = vi.fn();
    const deleteAudio = vi.fn(async () => ({ error: { message: AUDIO_SHARED } }));
    expect(await deleteAudioOfNote(note, { deleteAudio, alert })).toBe(false);
    expect(deleteAudio).toHaveBeenCalledWith("a1", "u/a1.ogg", "n1");
    expect(alert).toHaveBeenCalledWith("This recording is also used by another note.");
    expect(error).toHaveBeenCalledWith("Failed to delete audio:", { message: AUDIO_SHARED });
    const done = vi.fn(async () => ({ error: null }));
    expect(await deleteAudioOfNote(note, { deleteAudio: done, alert })).toBe(true);
  });

  it("asks before deleting, in the danger style", () => {
    const onConfirm = vi.fn();
    render(<DeleteAudioDialog open onConfirm={onConfirm} onCancel={() => {}} />);
    expect(
      screen.getByText(
        "The audio file will be permanently deleted. Your transcript and notes will be kept.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete Audio" }));
    expect(onConfirm).toHaveBeenCalled();
  });
});
