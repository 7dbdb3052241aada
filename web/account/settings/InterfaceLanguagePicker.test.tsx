import { fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import { InterfaceLanguagePicker } from "./InterfaceLanguagePicker";
import { searchLanguageOptions } from "./language-search";

describe("searchLanguageOptions", () => {
  it.each([
    ["zh", ["zh-Hans", "zh-Hant"]],
    ["deu", ["de"]],
    ["system", ["system"]],
    ["EN", ["en"]],
    ["  ", ["system", "en", "es", "fr", "de", "ja", "zh-Hans", "zh-Hant"]],
    ["klingon", []],
  ])("%j finds %j", (search, codes) => {
    expect(searchLanguageOptions(search).map((option) => option.code)).toEqual(codes);
  });
});

describe("InterfaceLanguagePicker", () => {
  beforeAll(async () => {
    i18nInit();
    await i18n.changeLanguage("en");
  });

  it("marks the option of a code in other letter case and reports a choice", () => {
    const onChange = vi.fn();
    render(<InterfaceLanguagePicker value="EN" onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    const english = screen.getByRole("button", { name: "English", current: true });
    expect(english).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Deutsch" }));
    expect(onChange).toHaveBeenCalledWith("de");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("translates only the system option's label", async () => {
    await i18n.changeLanguage("de");
    render(<InterfaceLanguagePicker value="system" onChange={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: "System (Gerät)" }));
    expect(screen.getByRole("button", { name: "Deutsch" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "System (Gerät)", current: true })).toBeTruthy();
    await i18n.changeLanguage("en");
  });

  it("shows an unknown code itself, with no option marked, and forgets the search on reopening", () => {
    render(<InterfaceLanguagePicker value="pt-BR" onChange={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: "pt-BR" }));
    expect(document.querySelector("[aria-current]")).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Search languages"), { target: { value: "zz" } });
    expect(screen.getByText("No languages found")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "pt-BR" }));
    expect(screen.queryByText("No languages found")).toBeNull();
    expect(screen.getByRole("button", { name: "Deutsch" })).toBeTruthy();
  });
});
