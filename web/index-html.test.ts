// The inline script of index.html marks overlay documents before anything else loads.
import { afterEach, describe, expect, it, vi } from "vitest";
import page from "./index.html?raw";
import { OVERLAY_PAGES } from "./app/window-switch";

const inlineScript = /<script>([\s\S]*?)<\/script>/.exec(page)![1];

function runEarlyTag(search: string) {
  window.history.replaceState(null, "", `/${search}`);
  new Function(inlineScript)();
  return document.documentElement.classList.contains("velka-overlay-window");
}

afterEach(() => window.history.replaceState(null, "", "/"));

describe("index.html", () => {
  it("has the document shape every window loads", () => {
    const doc = new DOMParser().parseFromString(page, "text/html");
    expect(doc.documentElement.lang).toBe("en");
    expect(doc.querySelector("meta[charset]")?.getAttribute("charset")).toBe("UTF-8");
    expect(doc.querySelector("link[rel=icon]")?.getAttribute("href")).toBe("/logo.png");
    expect(doc.querySelector("meta[name=viewport]")?.getAttribute("content")).toBe(
      "width=device-width, initial-scale=1.0",
    );
    expect(doc.title).toBe("Velka");
    expect(doc.body.className).toBe("velka-root");
    expect(doc.body.children).toHaveLength(1);
    expect(doc.getElementById("root")?.childElementCount).toBe(0);
    // The early tag runs before the entry module.
    const scripts = [...doc.head.querySelectorAll("script")];
    expect(scripts.map((s) => s.type)).toEqual(["", "module"]);
  });

  it.each(OVERLAY_PAGES.map((p) => [p.value, p.taggedEarly] as const))(
    "tags %s early: %j",
    (value, tagged) => {
      expect(runEarlyTag(`?velka-window=${value}`)).toBe(tagged);
    },
  );

  it.each(["", "?velka-window=", "?velka-window=INFO-TOAST", "?velka-window=main"])(
    "leaves %j untagged",
    (search) => {
      expect(runEarlyTag(search)).toBe(false);
    },
  );

  it("swallows its own errors", () => {
    vi.stubGlobal("URLSearchParams", undefined);
    expect(runEarlyTag("?velka-window=info-toast")).toBe(false);
  });
});
