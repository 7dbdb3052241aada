// The layer stack in jsdom: Escape goes to the topmost open layer only, once per key press; Tab
// wraps inside the topmost layer; the focus goes back to the opener when a layer closes.
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { useLayer } from "./use-layer";

function Panel({
  name,
  onEscape,
  open = true,
  children,
}: {
  name: string;
  onEscape?: () => void;
  open?: boolean;
  children?: React.ReactNode;
}) {
  const layer = useLayer({ open, onEscape });
  if (!open) return null;
  return (
    <div ref={layer} role="dialog" aria-label={name} tabIndex={-1}>
      <button type="button">{`${name} first`}</button>
      <button type="button">{`${name} last`}</button>
      {children}
    </div>
  );
}

/** A drawer holding a button that opens a dialog; each closes on Escape. */
function Nested() {
  const [drawer, setDrawer] = useState(false);
  const [dialog, setDialog] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setDrawer(true)}>
        open drawer
      </button>
      <Panel name="drawer" open={drawer} onEscape={() => setDrawer(false)}>
        <button type="button" onClick={() => setDialog(true)}>
          open dialog
        </button>
        {dialog && <Panel name="dialog" onEscape={() => setDialog(false)} />}
      </Panel>
    </>
  );
}

describe("useLayer", () => {
  it("closes one layer per Escape, topmost first, and gives the focus back to each opener", async () => {
    const user = userEvent.setup();
    render(<Nested />);
    await user.click(screen.getByRole("button", { name: "open drawer" }));
    expect(screen.getByRole("dialog", { name: "drawer" })).toHaveFocus();
    await user.click(screen.getByRole("button", { name: "open dialog" }));
    expect(screen.getByRole("dialog", { name: "dialog" })).toHaveFocus();

    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "dialog" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "drawer" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "open dialog" })).toHaveFocus();

    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "open drawer" })).toHaveFocus();
  });

  it("answers a held key once, and leaves Escape to a field that takes it first", () => {
    const onEscape = vi.fn();
    render(
      <Panel name="panel" onEscape={onEscape}>
        <input
          aria-label="field"
          onKeyDown={(event) => {
            if (event.key === "Escape") event.preventDefault();
          }}
        />
      </Panel>,
    );
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.keyDown(window, { key: "Escape", repeat: true });
    expect(onEscape).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(screen.getByRole("textbox", { name: "field" }), { key: "Escape" });
    expect(onEscape).toHaveBeenCalledTimes(1);
  });

  it("keeps Escape on a top layer without a handler, and stops listening once all are closed", () => {
    const below = vi.fn();
    const { rerender, unmount } = render(
      <Panel name="below" onEscape={below}>
        <Panel name="busy" />
      </Panel>,
    );
    fireEvent.keyDown(window, { key: "Escape" });
    expect(below).not.toHaveBeenCalled();
    rerender(<Panel name="below" onEscape={below} />);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(below).toHaveBeenCalledTimes(1);
    unmount();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(below).toHaveBeenCalledTimes(1);
  });

  it("wraps Tab and Shift+Tab inside the topmost layer", async () => {
    const user = userEvent.setup();
    render(
      <>
        <button type="button">page</button>
        <Panel name="outer">
          <Panel name="inner" />
        </Panel>
      </>,
    );
    screen.getByRole("button", { name: "inner last" }).focus();
    await user.tab();
    expect(screen.getByRole("button", { name: "inner first" })).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByRole("button", { name: "inner last" })).toHaveFocus();
    screen.getByRole("button", { name: "page" }).focus();
    await user.tab();
    expect(screen.getByRole("button", { name: "inner first" })).toHaveFocus();
  });
});
