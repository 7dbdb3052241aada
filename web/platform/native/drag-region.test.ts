import { afterEach, describe, expect, it } from "vitest";
import { installDragRegions } from "./drag-region";
import { installFakeBridge, removeFakeBridge } from "./testing";

afterEach(() => {
  removeFakeBridge();
  document.body.innerHTML = "";
});

function press(target: Element, button = 0) {
  target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button }));
}

describe("drag regions", () => {
  it("starts a window drag from a region but never from its controls", async () => {
    const bridge = installFakeBridge({
      label: "main",
      commands: { "plugin:window|start_dragging": () => null },
    });
    document.body.innerHTML = `
      <header data-velka-drag-region><span id="title">Velka</span><button id="close">x</button></header>
      <div class="velka-aq-drag"><svg class="velka-aq-drag-icon" id="grip"></svg></div>
      <main id="content"><a id="link" href="#">link</a></main>`;
    const remove = installDragRegions();
    press(document.getElementById("title")!);
    press(document.getElementById("title")!, 2);
    press(document.getElementById("close")!);
    press(document.getElementById("content")!);
    press(document.getElementById("grip")!);
    remove();
    press(document.getElementById("title")!);
    await Promise.resolve();
    expect(bridge.argsOf("plugin:window|start_dragging")).toEqual([
      { label: "main" },
      { label: "main" },
    ]);
  });
});
