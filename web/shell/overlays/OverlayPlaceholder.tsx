// Stand-in body of an overlay page whose content is not built yet: it names the page and the
// window it runs in.
import { currentWindowLabel } from "../native";
import { Logo } from "../ui/Logo";

export function OverlayPlaceholder({ page }: { page: string }) {
  const dark = document.documentElement.getAttribute("data-velka-theme") === "dark";
  return (
    <div className="m-2 inline-flex items-center gap-3 rounded-2xl border border-border bg-card px-4 py-3 text-foreground shadow-md">
      <Logo lockup="mark" scheme="secondary" variant={dark ? "dark" : "light"} height={21} />
      <div className="flex flex-col">
        <span className="text-sm font-medium">{page}</span>
        <span className="text-xs text-foreground-secondary">
          {currentWindowLabel() ?? "outside the desktop app"}
        </span>
      </div>
    </div>
  );
}
