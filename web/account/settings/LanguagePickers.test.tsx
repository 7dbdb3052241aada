import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { InterfaceLanguagePicker } from "./InterfaceLanguagePicker";
import { SummaryLanguagePicker } from "./SummaryLanguagePicker";

beforeAll(() => {
  i18nInit();
});

describe("InterfaceLanguagePicker", () => {
  it("shows an unlisted code as it is, with no row checked", () => {
    render(<InterfaceLanguagePicker value="pt" onChange={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "pt" }));
    const dialog = screen.getByRole("dialog", { name: "Choose your language" });
    expect(within(dialog).getAllByRole("listitem")).toHaveLength(8);
    expect(dialog.querySelector("[aria-current]")).toBeNull();
  });

  it("searches labels and codes, and a choice closes the dialog", () => {
    const onChange = vi.fn();
    render(<InterfaceLanguagePicker value="en" onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    const search = screen.getByRole("searchbox", { name: "Search languages" });
    fireEvent.change(search, { target: { value: "de" } });
    const rows = () => screen.getAllByRole("listitem").map((row) => row.textContent);
    expect(rows()).toEqual(["System (device)", "Deutsch"]);
    fireEvent.change(search, { target: { value: "xyz" } });
    expect(rows()).toEqual(["No languages found"]);
    fireEvent.change(search, { target: { value: "zh" } });
    fireEvent.click(screen.getByRole("button", { name: "繁體中文" }));
    expect(onChange).toHaveBeenCalledWith("zh-Hant");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("SummaryLanguagePicker", () => {
  it("lists labels with their hints, checks the current one and closes on a choice", () => {
    const onChange = vi.fn();
    render(<SummaryLanguagePicker value="German" onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: /Deutsch/ }));
    expect(screen.getByRole("option", { selected: true })).toHaveTextContent("DeutschGerman");
    expect(screen.getByRole("option", { name: /^English$/ })).toBeInTheDocument();
    expect(screen.getByRole("option", { name: /Auto/ })).toHaveTextContent(
      "Match the transcript's language",
    );
    fireEvent.click(screen.getByRole("button", { name: /Español/ }));
    expect(onChange).toHaveBeenCalledWith("Spanish");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("does not open while disabled", () => {
    render(<SummaryLanguagePicker value="Auto" onChange={vi.fn()} disabled />);
    fireEvent.click(screen.getByRole("button", { name: /Auto/ }));
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});
