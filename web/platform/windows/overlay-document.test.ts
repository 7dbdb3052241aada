import { afterEach, describe, expect, it, vi } from "vitest";
import {
  applyStoredLanguage,
  applyStoredTheme,
  prepareOverlayDocument,
  setDocumentScheme,
} from "./overlay-document";

const html = document.documentElement;

type ChangeListener = (event: { matches: boolean }) => void;

/** A controllable "(prefers-color-scheme: dark)" media query. */
function stubDarkPreference(initiallyDark: boolean) {
  const listeners: ChangeListener[] = [];
  const query = {
    matches: initiallyDark,
    addEventListener: (_: string, listener: ChangeListener) => listeners.push(listener),
  };
  vi.stubGlobal("matchMedia", (text: string) => {
    expect(text).toBe("(prefers-color-scheme: dark)");
    return query;
  });
  return {
    listeners,
    switchTo(dark: boolean) {
      query.matches = dark;
      for (const listener of listeners) listener({ matches: dark });
    },
  };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("setDocumentScheme", () => {
  it("sets the class and the attribute together", () => {
    setDocumentScheme(true);
    expect(html).toHaveClass("dark");
    expect(html.getAttribute("data-velka-theme")).toBe("dark");
    setDocumentScheme(false);
    expect(html).not.toHaveClass("dark");
    expect(html.getAttribute("data-velka-theme")).toBe("light");
  });
});

describe("applyStoredTheme", () => {
  it.each([
    // stored, system prefers dark, expected dark, follows the system afterwards
    ["dark", false, true, false],
    ["light", true, false, false],
    ["system", true, true, true],
    ["Dark", false, false, true],
    [null, true, true, true],
  ])(
    "stored %j with a dark system %j: dark %j, following %j",
    (stored, systemDark, dark, follows) => {
      if (stored !== null) localStorage.setItem("velka_theme_mode", stored);
      const system = stubDarkPreference(systemDark);
      applyStoredTheme();
      expect(html.classList.contains("dark")).toBe(dark);
      expect(html.getAttribute("data-velka-theme")).toBe(dark ? "dark" : "light");
      expect(system.listeners.length).toBe(follows ? 1 : 0);
      system.switchTo(!systemDark);
      expect(html.classList.contains("dark")).toBe(follows ? !systemDark : dark);
    },
  );

  it("treats unreadable storage as system mode", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("storage disabled");
    });
    stubDarkPreference(true);
    applyStoredTheme();
    expect(html.getAttribute("data-velka-theme")).toBe("dark");
  });
});

describe("applyStoredLanguage", () => {
  it.each([
    ["zh-Hant", "zh-Hant"],
    ["fr-CA", "fr-CA"],
    ["system", "en"],
    ["", "en"],
    [null, "en"],
  ])("stored %j sets the language attribute %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem("velka_system_language", stored);
    applyStoredLanguage();
    expect(html.lang).toBe(expected);
  });

  it("leaves the attribute alone when storage throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("storage disabled");
    });
    applyStoredLanguage();
    expect(html.lang).toBe("en");
  });
});

describe("prepareOverlayDocument", () => {
  it("makes the document transparent and, with the lock, pins it to the window", () => {
    document.body.innerHTML = '<div id="root"></div>';
    prepareOverlayDocument({ lockViewport: true });
    for (const element of [html, document.body]) {
      expect(element.style.backgroundColor).toBe("transparent");
      expect(element.style.margin).toBe("0px");
      expect(element.style.padding).toBe("0px");
      expect(element.style.width).toBe("100%");
      expect(element.style.height).toBe("100%");
      expect(element.style.overflow).toBe("hidden");
      expect(element.style.overscrollBehavior).toBe("none");
    }
    const root = document.getElementById("root")!;
    expect(root.style.backgroundColor).toBe("transparent");
    expect(root.style.overflow).toBe("");
    expect(html).toHaveClass("velka-overlay-window");
  });

  it("leaves the layout alone without the lock and copes with a missing root element", () => {
    prepareOverlayDocument();
    expect(html).toHaveClass("velka-overlay-window");
    expect(document.body.style.backgroundColor).toBe("transparent");
    expect(document.body.style.overflow).toBe("");
    expect(html.style.margin).toBe("");
  });
});
