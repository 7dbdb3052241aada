import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../i18n";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";

beforeAll(() => {
  i18nInit();
});

function renderDialog(props: Partial<ConfirmDialogProps> = {}) {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  const view = render(
    <>
      <button type="button">page action</button>
      <ConfirmDialog
        open
        title="Delete Note"
        message="Are you sure you want to delete this note? This action cannot be undone."
        onConfirm={onConfirm}
        onCancel={onCancel}
        {...props}
      />
    </>,
  );
  return { ...view, onConfirm, onCancel };
}

describe("ConfirmDialog", () => {
  it("renders nothing while closed", () => {
    const { container } = renderDialog({ open: false });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(container.querySelectorAll("button")).toHaveLength(1);
  });

  it("focuses the confirm button on opening, so Enter confirms", async () => {
    const user = userEvent.setup();
    const { onConfirm, onCancel } = renderDialog({ confirmLabel: "Delete forever" });
    const confirm = screen.getByRole("button", { name: "Delete forever" });
    expect(confirm).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("moves the focus to the confirm button when it opens later", () => {
    const { rerender, onConfirm, onCancel } = renderDialog({ open: false });
    screen.getByRole("button", { name: "page action" }).focus();
    rerender(<ConfirmDialog open title="Delete Note" onConfirm={onConfirm} onCancel={onCancel} />);
    expect(screen.getByRole("button", { name: "Confirm" })).toHaveFocus();
  });

  it("answers Escape anywhere with one cancel per key press, and ignores it once closed", async () => {
    const user = userEvent.setup();
    const { rerender, onConfirm, onCancel } = renderDialog();
    screen.getByRole("button", { name: "page action" }).focus();
    await user.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: "Escape", repeat: true });
    expect(onCancel).toHaveBeenCalledTimes(1);
    await user.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalledTimes(2);
    rerender(
      <ConfirmDialog open={false} title="Delete Note" onConfirm={onConfirm} onCancel={onCancel} />,
    );
    await user.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalledTimes(2);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("stops listening for Escape when unmounted", () => {
    const { unmount, onCancel } = renderDialog();
    unmount();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("cancels from the backdrop, the close button and the cancel button, never from the card", async () => {
    const user = userEvent.setup();
    const { onConfirm, onCancel } = renderDialog();
    await user.click(screen.getByText("Delete Note"));
    await user.click(screen.getByText(/This action cannot be undone/));
    expect(onCancel).not.toHaveBeenCalled();
    await user.click(screen.getByTestId("confirm-dialog-backdrop"));
    await user.click(screen.getByRole("button", { name: "Close" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onCancel).toHaveBeenCalledTimes(3);
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    // It never closes itself.
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
  });

  it("shows the danger badge and fill only for the danger variant", () => {
    const { rerender, onConfirm, onCancel } = renderDialog();
    const dialog = screen.getByRole("alertdialog");
    expect(dialog).toHaveAccessibleName("Delete Note");
    expect(dialog.querySelector(".bg-error-bg")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Confirm" })).toHaveClass("bg-error", "text-white");
    rerender(
      <ConfirmDialog
        open
        variant="default"
        title="Merge 2 notes?"
        cancelLabel="Keep"
        onConfirm={onConfirm}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByRole("alertdialog").querySelector(".bg-error-bg")).toBeNull();
    expect(screen.getByRole("button", { name: "Confirm" })).toHaveClass(
      "bg-foreground",
      "text-background",
    );
    expect(screen.getByRole("button", { name: "Keep" })).toBeInTheDocument();
  });
});
