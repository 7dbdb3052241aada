// The building blocks of the settings pages: a titled section and a card row with an icon, a
// title, a line and its control (or a whole-card button that navigates or opens a dialog).
import { ChevronRight, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { joinClassNames } from "../../platform/ui/classes";

export function SettingsSection({
  title,
  danger = false,
  children,
}: {
  title: ReactNode;
  danger?: boolean;
  children: ReactNode;
}) {
  return (
    <section className="flex flex-col gap-2">
      <h2
        className={joinClassNames(
          "px-1 text-xs font-semibold tracking-wide uppercase",
          danger ? "text-error" : "text-foreground-tertiary",
        )}
      >
        {title}
      </h2>
      <div className="flex flex-col divide-y divide-border overflow-hidden rounded-xl border border-border bg-card">
        {children}
      </div>
    </section>
  );
}

interface RowText {
  title: ReactNode;
  line?: ReactNode;
  icon?: LucideIcon;
  dimmed?: boolean;
  badge?: ReactNode;
}

function RowText({ title, line, icon: Icon, dimmed, badge, wide }: RowText & { wide?: boolean }) {
  return (
    <>
      {Icon && (
        <Icon
          size={18}
          aria-hidden="true"
          className={joinClassNames("shrink-0 text-foreground-secondary", dimmed && "opacity-50")}
        />
      )}
      <div
        className={joinClassNames(
          "flex min-w-0 flex-1 flex-col gap-0.5 text-left",
          wide && "basis-[14rem]",
        )}
      >
        <span
          className={joinClassNames(
            "flex items-center gap-2 text-sm font-medium",
            dimmed && "opacity-50",
          )}
        >
          {title}
          {badge && <span className="velka-badge">{badge}</span>}
        </span>
        {line && <span className="text-sm text-foreground-secondary">{line}</span>}
      </div>
    </>
  );
}

/** A card with its control on the right; `wrap` lets the control drop under the text. */
export function SettingRow({
  children,
  wrap = false,
  ...text
}: RowText & { children?: ReactNode; wrap?: boolean }) {
  return (
    <div className={joinClassNames("flex items-center gap-3 px-4 py-3", wrap && "flex-wrap")}>
      <RowText {...text} wide={wrap} />
      {children && <div className={joinClassNames("shrink-0", wrap && "ml-auto")}>{children}</div>}
    </div>
  );
}

/** A card that is one button: it navigates or opens a dialog. */
export function SettingLink({
  onClick,
  value,
  ...text
}: RowText & { onClick: () => void; value?: ReactNode }) {
  return (
    <button
      type="button"
      className="flex items-center gap-3 px-4 py-3 hover:bg-background-secondary"
      onClick={onClick}
    >
      <RowText {...text} />
      {value !== undefined && (
        <span className="max-w-[45%] truncate text-sm text-foreground-secondary">{value}</span>
      )}
      <ChevronRight size={16} aria-hidden="true" className="shrink-0 text-foreground-tertiary" />
    </button>
  );
}

/** A row of text buttons of which one is chosen: a radio group. */
export function SegmentedChoice<T extends string | number>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: ReadonlyArray<readonly [T, string]>;
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <div
      role="radiogroup"
      aria-label={label}
      className="flex shrink-0 rounded-lg bg-background-secondary p-1"
    >
      {options.map(([option, text]) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={option === value}
          className={joinClassNames(
            "rounded-md px-3 py-1 text-sm whitespace-nowrap",
            option === value ? "bg-card font-medium shadow-sm" : "text-foreground-secondary",
          )}
          onClick={() => onChange(option)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}
