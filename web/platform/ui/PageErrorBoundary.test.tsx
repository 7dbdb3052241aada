import { render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../i18n";
import { PageErrorBoundary } from "./PageErrorBoundary";

function FailingPage(): never {
  throw new TypeError("Cannot read properties of null (reading 'title')");
}

beforeAll(() => {
  i18nInit();
});
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

const frame = (page: React.ReactNode, key = "/templates") => (
  <div>
    <nav>Sidebar</nav>
    <PageErrorBoundary key={key} page="/templates">
      {page}
    </PageErrorBoundary>
  </div>
);

describe("PageErrorBoundary", () => {
  it("shows the notice with Reload in place of a page that throws, keeping the frame", () => {
    render(frame(<FailingPage />));
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong on this page.");
    expect(screen.getByRole("button", { name: "Reload" })).toBeInTheDocument();
    expect(screen.getByText("Sidebar")).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith(
      "[page] /templates failed to render:",
      expect.any(TypeError),
      expect.any(String),
    );
  });

  it("shows the page itself when it renders", () => {
    render(frame(<p>Templates</p>));
    expect(screen.getByText("Templates")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("starts afresh under a new key, as a move to another address gives it", () => {
    const { rerender } = render(frame(<FailingPage />, "/templates"));
    rerender(frame(<p>Notes</p>, "/"));
    expect(screen.getByText("Notes")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });
});
