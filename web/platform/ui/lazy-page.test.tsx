import { act, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../i18n";
import { lazyPage } from "./lazy-page";
import { PageErrorBoundary } from "./PageErrorBoundary";

beforeAll(() => {
  i18nInit();
});

/** A loader of a module exporting `TemplatesPage`, settled by the test. */
function deferredModule() {
  let settle!: { resolve: () => void; reject: (error: Error) => void };
  const load = vi.fn(
    () =>
      new Promise<{ TemplatesPage: () => React.ReactNode }>((resolve, reject) => {
        settle = {
          resolve: () => resolve({ TemplatesPage: () => <h1>Templates</h1> }),
          reject,
        };
      }),
  );
  return { load, settle: () => settle };
}

const fallbacks: string[] = [];
function Fallback() {
  fallbacks.push("shown");
  return <p role="status">Loading</p>;
}

const framed = (Page: React.ComponentType) => (
  <PageErrorBoundary page="/templates">
    <Suspense fallback={<Fallback />}>
      <Page />
    </Suspense>
  </PageErrorBoundary>
);

describe("lazyPage", () => {
  it("loads the module on the first render, shows the fallback until it has, and loads it once", async () => {
    const { load, settle } = deferredModule();
    const Page = lazyPage(load, "TemplatesPage");
    expect(load).not.toHaveBeenCalled();

    const first = render(framed(Page));
    expect(screen.getByRole("status")).toHaveTextContent("Loading");
    await act(async () => settle().resolve());
    expect(await screen.findByRole("heading", { name: "Templates" })).toBeInTheDocument();
    first.unmount();

    render(framed(Page));
    expect(screen.getByRole("heading", { name: "Templates" })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("renders a preloaded page at once, without its fallback", async () => {
    const { load, settle } = deferredModule();
    const Page = lazyPage(load, "TemplatesPage");
    const preloaded = Page.preload();
    settle().resolve();
    await preloaded;

    fallbacks.length = 0;
    render(framed(Page));
    expect(screen.getByRole("heading", { name: "Templates" })).toBeInTheDocument();
    expect(fallbacks).toEqual([]);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("shows the page's error notice when its module fails to load", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { load, settle } = deferredModule();
    const Page = lazyPage(load, "TemplatesPage");
    render(framed(Page));
    await act(async () =>
      settle().reject(new Error("Failed to fetch dynamically imported module")),
    );
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Something went wrong on this page.",
    );
    expect(console.error).toHaveBeenCalledWith(
      "[page] /templates failed to render:",
      expect.objectContaining({ message: "Failed to fetch dynamically imported module" }),
      expect.any(String),
    );
  });
});
