import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { RenameNoteDialog } from "./RenameNoteDialog";

beforeAll(() => {
  i18nInit();
});

function renderDialog(initialTitle: string, onSave = vi.fn(async () => undefined)) {
  const onClose = vi.fn();
  render(<RenameNoteDialog initialTitle={initialTitle} onSave={onSave} onClose={onClose} />);
  const input = screen.getByRole("textbox", { name: "Note title" });
  const save = screen.getByRole("button", { name: "Save" });
  return { input, save, onSave, onClose };
}

describe("RenameNoteDialog", () => {
  it.each([
    ["the title unchanged", "Standup", "Standup", false],
    ["only blanks added at the ends", "Standup", "  Standup ", false],
    ["blanks only", "Standup", "   ", false],
    ["a changed title", "Standup", "Weekly", true],
    ["a first title for an untitled note", "", "Weekly", true],
  ])("offers Save for %s", async (_name, initial, typed, enabled) => {
    const user = userEvent.setup();
    const { input, save } = renderDialog(initial);
    await user.clear(input);
    if (typed) await user.type(input, typed);
    expect(save.hasAttribute("disabled")).toBe(!enabled);
  });

  it("focuses the input and saves the trimmed title on Enter, then closes", async () => {
    const user = userEvent.setup();
    const { input, onSave, onClose } = renderDialog("Standup");
    expect(input).toHaveFocus();
    await user.clear(input);
    await user.type(input, "  Weekly sync  {Enter}");
    expect(onSave).toHaveBeenCalledWith("Weekly sync");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stays open with the text as typed when the save fails", async () => {
    const user = userEvent.setup();
    const { input, save, onClose } = renderDialog(
      "Standup",
      vi.fn(async () => {
        throw new Error("offline");
      }),
    );
    await user.type(input, " 2");
    await user.click(save);
    expect(onClose).not.toHaveBeenCalled();
    expect(input).toHaveValue("Standup 2");
    expect(save).toBeEnabled();
  });

  it("closes on Escape and on the backdrop without saving", async () => {
    const user = userEvent.setup();
    const { onSave, onClose } = renderDialog("Standup");
    await user.keyboard("{Escape}");
    await user.click(screen.getByTestId("dialog-backdrop"));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onSave).not.toHaveBeenCalled();
  });
});
