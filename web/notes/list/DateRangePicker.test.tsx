import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { DateRangePicker } from "./DateRangePicker";

beforeAll(() => {
  i18nInit();
});

// 20 March 2025, mid-afternoon.
const NOW = new Date(2025, 2, 20, 15, 30);

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ["Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

const dayButton = (day: number, month = 2) =>
  screen.getByRole("button", { name: new Date(2025, month, day).toDateString() });
const apply = () => screen.getByRole("button", { name: "Apply" });

function renderPicker(initialStart: Date | null = null, initialEnd: Date | null = null) {
  const onApply = vi.fn();
  const onClose = vi.fn();
  const view = render(
    <DateRangePicker
      open
      initialStart={initialStart}
      initialEnd={initialEnd}
      onApply={onApply}
      onClose={onClose}
    />,
  );
  return { ...view, onApply, onClose };
}

describe("DateRangePicker", () => {
  it("renders nothing while closed", () => {
    const { container } = render(
      <DateRangePicker
        open={false}
        initialStart={null}
        initialEnd={null}
        onApply={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(container).toBeEmptyDOMElement();
  });

  it("takes an earlier second day as the start and applies both days", async () => {
    const user = userEvent.setup();
    const { onApply } = renderPicker();
    await user.click(dayButton(12));
    expect(apply()).toBeDisabled();
    await user.click(dayButton(5));
    expect(screen.getByText("Mar 5, 2025")).toBeInTheDocument();
    expect(screen.getByText("Mar 12, 2025")).toBeInTheDocument();
    await user.click(apply());
    expect(onApply).toHaveBeenCalledWith(new Date(2025, 2, 5), new Date(2025, 2, 12));
  });

  it("offers a one-day range, disables the days after today and clears to no choice", async () => {
    const user = userEvent.setup();
    renderPicker();
    expect(dayButton(20)).toBeEnabled();
    expect(dayButton(21)).toBeDisabled();
    await user.click(dayButton(20));
    await user.click(dayButton(20));
    expect(apply()).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(apply()).toBeDisabled();
    expect(screen.getByText("Select start")).toBeInTheDocument();
    expect(screen.getByText("Select end")).toBeInTheDocument();
  });

  it("opens on the current month and still marks an earlier range when stepped back to", async () => {
    const user = userEvent.setup();
    renderPicker(new Date(2025, 0, 10), new Date(2025, 0, 14));
    expect(screen.getByTestId("range-month")).toHaveTextContent("March 2025");
    expect(apply()).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "Previous month" }));
    await user.click(screen.getByRole("button", { name: "Previous month" }));
    expect(screen.getByTestId("range-month")).toHaveTextContent("January 2025");
    expect(dayButton(10, 0)).toHaveAttribute("aria-pressed", "true");
    expect(dayButton(14, 0)).toHaveAttribute("aria-pressed", "true");
    expect(dayButton(12, 0)).toHaveAttribute("aria-pressed", "false");
  });

  it("closes without applying on the backdrop and on Escape", async () => {
    const user = userEvent.setup();
    const { onApply, onClose } = renderPicker(new Date(2025, 2, 1), new Date(2025, 2, 3));
    await user.click(screen.getByTestId("dialog-backdrop"));
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onApply).not.toHaveBeenCalled();
  });

  it("starts again from new initial dates while open", async () => {
    const user = userEvent.setup();
    const { rerender, onApply, onClose } = renderPicker();
    await user.click(dayButton(3));
    rerender(
      <DateRangePicker
        open
        initialStart={new Date(2025, 2, 7)}
        initialEnd={new Date(2025, 2, 9)}
        onApply={onApply}
        onClose={onClose}
      />,
    );
    await user.click(apply());
    expect(onApply).toHaveBeenCalledWith(new Date(2025, 2, 7), new Date(2025, 2, 9));
  });
});
