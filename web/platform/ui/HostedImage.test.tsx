import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { HostedImage } from "./HostedImage";

const image = (src: string, onError = vi.fn()) => (
  <HostedImage
    src={src}
    alt="Notion"
    className="h-8"
    onError={onError}
    fallback={<span data-testid="fallback">N</span>}
  />
);

describe("HostedImage", () => {
  it("shows the image until it fails, then its fallback in its place", () => {
    const onError = vi.fn();
    render(image("https://service.test/icons/notion.png", onError));
    const shown = screen.getByRole("img", { name: "Notion" });
    expect(shown).toHaveAttribute("src", "https://service.test/icons/notion.png");
    expect(shown).toHaveClass("h-8");
    expect(screen.queryByTestId("fallback")).toBeNull();

    fireEvent.error(shown);
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByTestId("fallback")).toHaveTextContent("N");
    expect(onError).toHaveBeenCalledTimes(1);
  });

  it("tries a new address again after a failed one", () => {
    const { rerender } = render(image("https://service.test/icons/a.png"));
    fireEvent.error(screen.getByRole("img"));
    rerender(image("https://service.test/icons/b.png"));
    expect(screen.getByRole("img")).toHaveAttribute("src", "https://service.test/icons/b.png");
    expect(screen.queryByTestId("fallback")).toBeNull();
  });
});
