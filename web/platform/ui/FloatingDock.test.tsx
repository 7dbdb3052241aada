import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { DOCK_ORDER, FloatingDockItem, FloatingDockProvider } from "./FloatingDock";

describe("the floating dock", () => {
  it("holds every item in one column, each at its order", () => {
    render(
      <FloatingDockProvider>
        <main>
          <FloatingDockItem order={DOCK_ORDER.update}>
            <p>Update ready</p>
          </FloatingDockItem>
          <FloatingDockItem order={DOCK_ORDER.recording}>
            <p>Recording</p>
          </FloatingDockItem>
        </main>
      </FloatingDockProvider>,
    );
    const dock = screen.getByTestId("floating-dock");
    expect(dock).toContainElement(screen.getByText("Update ready"));
    expect(dock).toContainElement(screen.getByText("Recording"));
    expect(screen.getByRole("main")).toBeEmptyDOMElement();
    const orders = [...dock.children].map((item) => [
      item.textContent,
      (item as HTMLElement).style.order,
    ]);
    expect(orders).toEqual(
      expect.arrayContaining([
        ["Update ready", String(DOCK_ORDER.update)],
        ["Recording", String(DOCK_ORDER.recording)],
      ]),
    );
    expect(DOCK_ORDER.recording).toBeLessThan(DOCK_ORDER.update);
  });

  it("gives an item outside a dock a fixed column of its own", () => {
    render(
      <FloatingDockItem order={0}>
        <p>Alone</p>
      </FloatingDockItem>,
    );
    expect(screen.getByText("Alone").parentElement?.parentElement).toHaveClass("fixed");
  });
});
