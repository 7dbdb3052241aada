import { fireEvent, render, screen } from "@testing-library/react";
import { Trash2 } from "lucide-react";
import { describe, expect, it, vi } from "vitest";
import { buttonClass, iconButtonClass, joinClassNames } from "./classes";
import { IconButton } from "./IconButton";
import { Logo, logoAssetPath } from "./Logo";
import { LOGO_MARK_PATH, LogoSpinner } from "./LogoSpinner";
import { SOCIAL_ICONS, SocialIcon } from "./SocialIcon";

describe("buttonClass", () => {
  it.each([
    [[], "velka-btn velka-btn--primary"],
    [[{ size: "md" }], "velka-btn velka-btn--primary"],
    [[{ variant: "ghost", size: "sm" }], "velka-btn velka-btn--ghost velka-btn--sm"],
    [
      [{ variant: "surface", size: "lg", block: true }, "mt-2"],
      "velka-btn velka-btn--surface velka-btn--lg velka-btn--block mt-2",
    ],
    [[{ block: false }, "", false, "w-1/2"], "velka-btn velka-btn--primary w-1/2"],
  ] as Array<[Parameters<typeof buttonClass>, string]>)("%j -> %j", (args, expected) => {
    expect(buttonClass(...args)).toBe(expected);
  });

  it("joinClassNames drops empty and false names", () => {
    expect(joinClassNames("a", "", false, null, undefined, "b")).toBe("a b");
  });
});

describe("iconButtonClass", () => {
  const BASE = "shrink-0 rounded-lg disabled:opacity-45";
  it.each([
    [
      [],
      `${BASE} p-1.5 text-foreground-secondary hover:bg-background-secondary hover:text-foreground`,
    ],
    [
      [{ danger: true }],
      `${BASE} p-1.5 text-foreground-secondary hover:bg-error-bg hover:text-error`,
    ],
    [
      [{ roomy: true }, "mr-3", false],
      `${BASE} p-2 text-foreground-tertiary hover:bg-background-secondary hover:text-foreground mr-3`,
    ],
    [
      [{ roomy: true, danger: true }],
      `${BASE} p-2 text-foreground-tertiary hover:bg-error-bg hover:text-error`,
    ],
  ] as Array<[Parameters<typeof iconButtonClass>, string]>)("%j -> %j", (args, expected) => {
    expect(iconButtonClass(...args)).toBe(expected);
  });
});

describe("IconButton", () => {
  it("is a button named by its label, showing only its icon in the shared look", () => {
    const onClick = vi.fn();
    render(
      <IconButton
        label="Delete label"
        icon={Trash2}
        roomy
        danger
        className="mr-3"
        onClick={onClick}
      />,
    );
    const button = screen.getByRole("button", { name: "Delete label" });
    expect(button).toHaveAttribute("type", "button");
    expect(button.className).toBe(iconButtonClass({ roomy: true, danger: true }, "mr-3"));
    expect(button).not.toHaveAttribute("title");
    expect(button.textContent).toBe("");
    const icon = button.querySelector("svg")!;
    expect(icon).toHaveAttribute("aria-hidden", "true");
    expect(icon).toHaveAttribute("width", "16");
    expect(icon).not.toHaveClass("animate-spin");
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it("shows its name as a tooltip when titled, turns its icon while spinning and ignores clicks when disabled", () => {
    const onClick = vi.fn();
    render(
      <IconButton
        label="Refresh"
        icon={Trash2}
        size={18}
        titled
        spinning
        disabled
        onClick={onClick}
      />,
    );
    const button = screen.getByRole("button", { name: "Refresh" });
    expect(button).toHaveAttribute("title", "Refresh");
    expect(button).toBeDisabled();
    expect(button.querySelector("svg")).toHaveClass("animate-spin");
    expect(button.querySelector("svg")).toHaveAttribute("width", "18");
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("logoAssetPath", () => {
  it.each([
    [[], "/brand/assets/horizontal/primary-light.svg"],
    [["mark", "secondary", "dark", "svg", true], "/brand/assets/mark/secondary-dark-tight.svg"],
    [["vertical", "bw", "light", "png", true], "/brand/assets/vertical/bw-light.png"],
    [["logotype", "monochrome", "dark", "png"], "/brand/assets/logotype/monochrome-dark.png"],
  ] as Array<[Parameters<typeof logoAssetPath>, string]>)("%j -> %s", (args, expected) => {
    expect(logoAssetPath(...args)).toBe(expected);
  });
});

describe("Logo", () => {
  it("loads the tight SVG by default at 32 px with the lockup's minimum width", () => {
    render(<Logo />);
    const image = screen.getByRole("img", { name: "Velka" });
    expect(image).toHaveAttribute("src", "/brand/assets/horizontal/primary-light-tight.svg");
    expect(image).toHaveClass("velka-logo");
    expect(image.style.height).toBe("32px");
    expect(image.style.minWidth).toBe("75px");
  });

  it("passes scheme, variant, size, classes, attributes and style overrides", () => {
    render(
      <Logo
        lockup="mark"
        scheme="secondary"
        variant="dark"
        height={64}
        className="mx-auto"
        alt=""
        loading="lazy"
        style={{ minWidth: 20 }}
      />,
    );
    const image = document.querySelector("img")!;
    expect(image).toHaveAttribute("src", "/brand/assets/mark/secondary-dark-tight.svg");
    expect(image).toHaveClass("velka-logo", "mx-auto");
    expect(image).toHaveAttribute("loading", "lazy");
    expect(image.style.height).toBe("64px");
    expect(image.style.minWidth).toBe("20px");
  });

  it("loads the full artboard when not tight, with the mark's 12.5 px minimum", () => {
    render(<Logo lockup="mark" scheme="secondary" variant="dark" tight={false} />);
    const image = screen.getByRole("img", { name: "Velka" });
    expect(image).toHaveAttribute("src", "/brand/assets/mark/secondary-dark.svg");
    expect(image.style.minWidth).toBe("12.5px");
  });
});

describe("LogoSpinner", () => {
  it("is a labelled status drawing the brand mark as one normalised stroke", () => {
    render(<LogoSpinner durationMs={1200} className="text-accent" />);
    const status = screen.getByRole("status", { name: "Thinking" });
    expect(status).toHaveClass("velka-logo-spinner", "text-accent");
    expect(status.style.getPropertyValue("--velka-spin-duration")).toBe("1200ms");
    expect(status.style.width).toBe("22px");
    const svg = status.querySelector("svg")!;
    expect(svg).toHaveAttribute("viewBox", "0 0 402 402");
    expect(svg).toHaveAttribute("aria-hidden", "true");
    const path = svg.querySelector("path")!;
    expect(path).toHaveAttribute("d", LOGO_MARK_PATH);
    expect(path).toHaveAttribute("pathLength", "1");
    expect(path).toHaveAttribute("stroke-width", "84.2");
    expect(path).toHaveAttribute("stroke-linecap", "round");
  });
});

describe("SocialIcon", () => {
  it("draws LinkedIn at nine tenths of the size, filled even-odd", () => {
    const { container } = render(<SocialIcon name="linkedin" />);
    const svg = container.querySelector("svg")!;
    expect(svg).toHaveAttribute("width", "18");
    expect(svg).toHaveAttribute("height", "18");
    expect(svg).toHaveAttribute("viewBox", "0 0 72 72");
    expect(svg).toHaveAttribute("aria-hidden", "true");
    expect(svg.querySelector("path")).toHaveAttribute("fill-rule", "evenodd");
    expect(svg.querySelector("path")).toHaveAttribute("fill", "currentColor");
  });

  it("becomes an image named by its title", () => {
    render(<SocialIcon name="discord" size={18} title="Discord" className="opacity-80" />);
    const svg = screen.getByRole("img", { name: "Discord" });
    expect(svg.firstElementChild?.tagName).toBe("title");
    expect(svg).toHaveAttribute("width", "18");
    expect(svg).toHaveAttribute("viewBox", "-0.5 -0.5 17 17");
    expect(svg).toHaveClass("opacity-80");
  });

  it.each(["facebook", "toString", ""])("renders nothing for %j", (name) => {
    const { container } = render(<SocialIcon name={name} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("has the six platforms with their view boxes", () => {
    expect(
      Object.fromEntries(Object.entries(SOCIAL_ICONS).map(([name, g]) => [name, g.viewBox])),
    ).toEqual({
      instagram: "0 0 24 24",
      tiktok: "0 0 24 24",
      x: "0 0 24 24",
      linkedin: "0 0 72 72",
      discord: "-0.5 -0.5 17 17",
      reddit: "0 0 512 512",
    });
  });
});
