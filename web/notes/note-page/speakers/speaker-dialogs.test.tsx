import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../../platform/i18n";
import { LabelSpeakersDialog } from "./LabelSpeakersDialog";
import { SpeakerNameDialog } from "./SpeakerNameDialog";
import type { VoiceProfile } from "./speaker-service";

beforeEach(() => i18nInit());

const utterances = [
  { speaker: "A", text: "Hello there", start: 3725, end: 3727 },
  { speaker: "B", text: "Hi", start: 3730, end: 3731 },
];

describe("LabelSpeakersDialog", () => {
  function renderDialog(props: Partial<Parameters<typeof LabelSpeakersDialog>[0]> = {}) {
    const handlers = { onToggleClip: vi.fn(), onEditSpeaker: vi.fn(), onClose: vi.fn() };
    render(
      <LabelSpeakersDialog
        utterances={utterances}
        displayName={(speaker) => (speaker === "A" ? "Grace" : speaker)}
        audioAvailable
        playingClipId="1"
        {...handlers}
        {...props}
      />,
    );
    return handlers;
  }

  it("lists each speaker with clips to play and names them from the first utterance", () => {
    const handlers = renderDialog();
    expect(screen.getByText("62:05")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Play clip" }));
    expect(handlers.onToggleClip).toHaveBeenCalledWith(
      expect.objectContaining({ id: "0", start: 3725 }),
    );
    expect(screen.getByRole("button", { name: "Pause clip" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Grace" }));
    expect(handlers.onEditSpeaker).toHaveBeenCalledWith("A", 0);
  });

  it("closes on Escape, the close button and the backdrop", () => {
    const handlers = renderDialog();
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByTestId("dialog-backdrop"));
    expect(handlers.onClose).toHaveBeenCalledTimes(3);
  });

  it("says when audio is unavailable and offers no play buttons", () => {
    renderDialog({ audioAvailable: false });
    expect(screen.getByText("Audio not available")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Play clip" })).toBeNull();
  });

  it("says when there are no speakers", () => {
    renderDialog({ utterances: [{ speaker: "", text: "x", start: 0, end: 1 }] });
    expect(screen.getByText("No speakers on this transcript yet.")).toBeTruthy();
  });
});

describe("SpeakerNameDialog", () => {
  const profiles: VoiceProfile[] = [
    { id: "p1", display_name: "Grace", match_count: 4 },
    { id: "p2", display_name: "Linus", match_count: 0 },
  ];

  function renderDialog(onSave = vi.fn(), onClose = vi.fn()) {
    render(
      <SpeakerNameDialog
        currentName="Speaker A"
        allNames={["Speaker A", "Grace", "Ada", "Grace", " "]}
        onSave={onSave}
        onClose={onClose}
        loadProfiles={async () => profiles}
      />,
    );
    return { onSave, onClose };
  }

  const field = () => screen.getByRole("textbox") as HTMLInputElement;

  it("saves the trimmed name for every utterance unless told otherwise", async () => {
    const { onSave } = renderDialog();
    await screen.findByText("Your Profiles");
    expect(screen.getByRole("radio", { name: /Apply to all segments/ })).toHaveProperty(
      "checked",
      true,
    );
    fireEvent.change(field(), { target: { value: "  Eve  " } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onSave).toHaveBeenLastCalledWith("Eve", true);
    fireEvent.click(screen.getByRole("radio", { name: "Apply to this segment" }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenLastCalledWith("Eve", false);
  });

  it("keeps Save off for a blank name and saves nothing on Escape", async () => {
    const { onSave, onClose } = renderDialog();
    fireEvent.change(field(), { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Save" })).toHaveProperty("disabled", true);
    fireEvent.keyDown(field(), { key: "Enter" });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onSave).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
    await screen.findByText("Your Profiles");
  });

  it("offers profiles and the other names in use once, filling the matching chips", async () => {
    renderDialog();
    const grace = await screen.findByRole("button", { name: "Grace 4" });
    expect(screen.getByRole("button", { name: "Linus" })).toBeTruthy();
    const recent = screen.getAllByRole("button", { name: "Grace" });
    expect(recent).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Ada" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Speaker A" })).toBeNull();
    fireEvent.change(field(), { target: { value: "Grace " } });
    expect(grace.getAttribute("aria-pressed")).toBe("true");
    expect(recent[0].getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Ada" }));
    expect(field().value).toBe("Ada");
  });

  it("works without profiles when none load", async () => {
    render(
      <SpeakerNameDialog
        currentName=""
        allNames={[]}
        onSave={() => {}}
        onClose={() => {}}
        loadProfiles={async () => []}
      />,
    );
    expect(field().placeholder).toBe("Enter speaker name");
    await waitFor(() => expect(screen.queryByText("Loading profiles...")).toBeNull());
    expect(screen.queryByText("Your Profiles")).toBeNull();
  });
});
