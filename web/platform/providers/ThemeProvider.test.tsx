import { act, render, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { readSettingColumn, writeSettingColumn } from "./settings-row";
import { fakeSystemScheme, signedInAs } from "./test-support";
import { ThemeProvider, useTheme } from "./ThemeProvider";

vi.mock("./settings-row", () => ({ readSettingColumn: vi.fn(), writeSettingColumn: vi.fn() }));

const read = vi.mocked(readSettingColumn);
const write = vi.mocked(writeSettingColumn);

function renderTheme(userId: string | null) {
  const Auth = signedInAs(userId);
  return renderHook(() => useTheme(), {
    wrapper: ({ children }) => (
      <Auth>
        <ThemeProvider>{children}</ThemeProvider>
      </Auth>
    ),
  });
}

function documentScheme() {
  const root = document.documentElement;
  return {
    dark: root.classList.contains("dark"),
    attribute: root.getAttribute("data-velka-theme"),
  };
}

beforeEach(() => {
  read.mockReset().mockResolvedValue(null);
  write.mockReset().mockResolvedValue(undefined);
});

describe("ThemeProvider", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "system"],
    [null, "system"],
  ])("starts from the stored value %s as %s", (stored, mode) => {
    fakeSystemScheme(false);
    if (stored !== null) localStorage.setItem("velka_theme_mode", stored);
    expect(renderTheme(null).result.current.themeMode).toBe(mode);
  });

  it("follows the system's scheme live in system mode", () => {
    const system = fakeSystemScheme(false);
    const { result } = renderTheme(null);
    expect(result.current.colorScheme).toBe("light");
    expect(documentScheme()).toEqual({ dark: false, attribute: "light" });
    act(() => system.set(true));
    expect(result.current.colorScheme).toBe("dark");
    expect(documentScheme()).toEqual({ dark: true, attribute: "dark" });
  });

  it("lets the settings row win once read, and remembers it locally", async () => {
    fakeSystemScheme(false);
    localStorage.setItem("velka_theme_mode", "light");
    read.mockResolvedValue("dark");
    const { result } = renderTheme("u1");
    expect(result.current.themeMode).toBe("light");
    await waitFor(() => expect(result.current.themeMode).toBe("dark"));
    expect(read).toHaveBeenCalledWith("u1", "theme_mode");
    expect(localStorage.getItem("velka_theme_mode")).toBe("dark");
    expect(documentScheme()).toEqual({ dark: true, attribute: "dark" });
  });

  it.each([null, "", "Dark", "purple"])(
    "keeps the local choice when the row holds %s",
    async (value) => {
      fakeSystemScheme(false);
      localStorage.setItem("velka_theme_mode", "light");
      read.mockResolvedValue(value);
      const { result } = renderTheme("u1");
      await waitFor(() => expect(read).toHaveBeenCalled());
      await act(async () => undefined);
      expect(result.current.themeMode).toBe("light");
    },
  );

  it("writes a change locally, and to the row only when signed in", async () => {
    fakeSystemScheme(false);
    const signedOut = renderTheme(null);
    await act(() => signedOut.result.current.setThemeMode("dark"));
    expect(localStorage.getItem("velka_theme_mode")).toBe("dark");
    expect(write).not.toHaveBeenCalled();
    signedOut.unmount();

    const signedIn = renderTheme("u1");
    await act(() => signedIn.result.current.setThemeMode("light"));
    expect(write).toHaveBeenCalledWith("u1", "theme_mode", "light");
    expect(signedIn.result.current.colorScheme).toBe("light");
  });

  it("keeps the choice when the row cannot be written", async () => {
    fakeSystemScheme(false);
    write.mockRejectedValue(new Error("offline"));
    const { result } = renderTheme("u1");
    await act(() => result.current.setThemeMode("dark"));
    expect(result.current.themeMode).toBe("dark");
  });

  it("throws outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow("useTheme must be used within ThemeProvider");
  });
});

function Probe() {
  useTheme();
  return null;
}
