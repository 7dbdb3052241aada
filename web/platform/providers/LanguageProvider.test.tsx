import { act, render, renderHook, waitFor } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, i18nInit } from "../i18n";
import { LanguageProvider, useLanguage } from "./LanguageProvider";
import { readSettingColumn, writeSettingColumn } from "./settings-row";
import { signedInAs } from "./test-support";

vi.mock("./settings-row", () => ({ readSettingColumn: vi.fn(), writeSettingColumn: vi.fn() }));

const read = vi.mocked(readSettingColumn);
const write = vi.mocked(writeSettingColumn);

function renderLanguage(userId: string | null) {
  const Auth = signedInAs(userId);
  return renderHook(() => useLanguage(), {
    wrapper: ({ children }) => (
      <Auth>
        <LanguageProvider>{children}</LanguageProvider>
      </Auth>
    ),
  });
}

function deviceLanguage(tag: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(tag);
}

beforeAll(() => {
  i18nInit();
});

beforeEach(async () => {
  read.mockReset().mockResolvedValue(null);
  write.mockReset().mockResolvedValue(undefined);
  await i18n.changeLanguage("en");
});

describe("LanguageProvider", () => {
  it("normalises a stored code written in another case", async () => {
    deviceLanguage("en-US");
    localStorage.setItem("velka_system_language", "ZH-HANS");
    const { result } = renderLanguage(null);
    expect(result.current.language).toBe("zh-Hans");
    expect(result.current.effective).toBe("zh-Hans");
    expect(document.documentElement.lang).toBe("zh-Hans");
    // The service switches once the language's table is in.
    await waitFor(() => expect(i18n.language).toBe("zh-Hans"));
    expect(i18n.t("Settings")).toBe("设置");
  });

  it.each([
    ["de-AT", "de"],
    ["pt-BR", "en"],
  ])("keeps an unsupported stored code; on a %s device it shows %s", (device, shown) => {
    deviceLanguage(device);
    localStorage.setItem("velka_system_language", "pt");
    const { result } = renderLanguage(null);
    expect(result.current.language).toBe("pt");
    expect(result.current.effective).toBe(shown);
  });

  it("starts from the device's language when nothing is stored", () => {
    deviceLanguage("fr-CA");
    const { result } = renderLanguage(null);
    expect(result.current.language).toBe("system");
    expect(result.current.effective).toBe("fr");
  });

  it("lets the settings row win once read, and remembers it locally", async () => {
    deviceLanguage("en-US");
    localStorage.setItem("velka_system_language", "es");
    read.mockResolvedValue("JA");
    const { result } = renderLanguage("u1");
    await waitFor(() => expect(result.current.language).toBe("ja"));
    expect(read).toHaveBeenCalledWith("u1", "system_language");
    expect(localStorage.getItem("velka_system_language")).toBe("ja");
    expect(document.documentElement.lang).toBe("ja");
    await waitFor(() => expect(i18n.language).toBe("ja"));
  });

  it("keeps the local choice when the row has no value", async () => {
    deviceLanguage("en-US");
    localStorage.setItem("velka_system_language", "es");
    read.mockResolvedValue("");
    const { result } = renderLanguage("u1");
    await waitFor(() => expect(read).toHaveBeenCalled());
    await act(async () => undefined);
    expect(result.current.language).toBe("es");
  });

  it("writes a change locally, and to the row only when signed in", async () => {
    deviceLanguage("en-US");
    const signedOut = renderLanguage(null);
    await act(() => signedOut.result.current.setLanguage("FR"));
    expect(localStorage.getItem("velka_system_language")).toBe("fr");
    expect(write).not.toHaveBeenCalled();
    signedOut.unmount();

    const signedIn = renderLanguage("u1");
    await act(() => signedIn.result.current.setLanguage("de"));
    expect(write).toHaveBeenCalledWith("u1", "system_language", "de");
    expect(signedIn.result.current.effective).toBe("de");
  });

  it("throws outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow("useLanguage must be used within LanguageProvider");
  });
});

function Probe() {
  useLanguage();
  return null;
}
