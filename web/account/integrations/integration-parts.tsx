// What the integration pages share: the head with its back link, a titled list of application
// rows with their icons, the row's trailing marks, the sign-in page opener and the window-event
// hook through which a sign-in's callback arrives.
import { ArrowLeft, ChevronRight, LoaderCircle, Plus } from "lucide-react";
import { useEffect, useEffectEvent, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { invokePlugin } from "../../platform/native";
import { SERVICE_URL } from "../../platform/service";
import { joinClassNames } from "../../platform/ui/classes";
import { HostedImage } from "../../platform/ui/HostedImage";

/** The hosted service's public bucket of the integrations' icons. */
export const INTEGRATION_ICONS_URL = `${SERVICE_URL}/storage/v1/object/public/icons`;

/** An icon file's address: one that begins with "/" as it is, else inside the icons bucket. */
export function integrationIconUrl(iconFile: string): string {
  return iconFile.startsWith("/") ? iconFile : `${INTEGRATION_ICONS_URL}/${iconFile}`;
}

/** Opens a provider's sign-in page in the browser; answers whether the opener took it. */
export async function openSignInPage(url: string): Promise<boolean> {
  try {
    await invokePlugin("opener", "open_url", { url });
    return true;
  } catch {
    return false;
  }
}

/** Calls `handler` with the detail of every `name` event of the window while mounted. */
export function useWindowEvent<T>(name: string, handler: (detail: T) => void): void {
  const onEvent = useEffectEvent((event: Event) => handler((event as CustomEvent<T>).detail));
  useEffect(() => {
    const listener = (event: Event) => onEvent(event);
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}

/** The scrolling column every integration page sits in. */
export { SubpageFrame as IntegrationPage } from "../shared/SubpageHeader";

export function PageHead({
  back,
  backTo,
  title,
  line,
}: {
  back: string;
  backTo: string;
  title: ReactNode;
  line?: ReactNode;
}) {
  const navigate = useNavigate();
  return (
    <header className="flex flex-col gap-2">
      <button
        type="button"
        className="-ml-1 flex items-center gap-1 self-start text-sm text-foreground-secondary hover:text-foreground"
        onClick={() => void navigate(backTo)}
      >
        <ArrowLeft size={16} aria-hidden="true" />
        {back}
      </button>
      <h1 className="font-heading text-2xl">{title}</h1>
      {line && <p className="text-sm text-foreground-secondary">{line}</p>}
    </header>
  );
}

export function ListSection({
  title,
  children,
  footer,
}: {
  title?: string;
  children: ReactNode;
  footer?: ReactNode;
}) {
  return (
    <section className="flex flex-col gap-2" aria-label={title}>
      {title && (
        <h2 className="px-1 text-xs font-semibold tracking-wide text-foreground-tertiary uppercase">
          {title}
        </h2>
      )}
      <div className="flex flex-col divide-y divide-border overflow-hidden rounded-xl border border-border bg-card">
        {children}
      </div>
      {footer && <p className="px-1 text-xs text-foreground-secondary">{footer}</p>}
    </section>
  );
}

const APP_ICON_BOX = "h-8 w-8 shrink-0 rounded-lg bg-background-secondary";

/** An application's icon from the icons bucket; its name's first letter when the icon fails. */
export function AppIcon({ file, name }: { file: string; name: string }) {
  return (
    <HostedImage
      src={integrationIconUrl(file)}
      alt=""
      className={`${APP_ICON_BOX} object-cover`}
      fallback={
        <span
          aria-hidden="true"
          data-icon-fallback
          className={`${APP_ICON_BOX} flex items-center justify-center text-sm font-semibold text-foreground-secondary`}
        >
          {Array.from(name)[0]?.toUpperCase()}
        </span>
      }
    />
  );
}

/** A list row that is one button: icon, name, status line and a trailing mark. */
export function AppRow({
  icon,
  name,
  line,
  trailing,
  disabled = false,
  onClick,
}: {
  icon?: ReactNode;
  name: ReactNode;
  line?: ReactNode;
  trailing?: ReactNode;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      className="flex min-w-0 items-center gap-3 px-4 py-3 text-left hover:bg-background-secondary disabled:cursor-default disabled:opacity-70"
      onClick={onClick}
    >
      {icon}
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span className="truncate text-sm font-medium">{name}</span>
        {line && <span className="truncate text-sm text-foreground-secondary">{line}</span>}
      </span>
      {trailing}
    </button>
  );
}

export function RowSpinner({ className }: { className?: string }) {
  return (
    <LoaderCircle
      size={16}
      role="status"
      aria-label="Loading"
      className={joinClassNames("shrink-0 animate-spin text-foreground-secondary", className)}
    />
  );
}

/** The trailing mark of an application row: busy, connected (an arrow) or not (add). */
export function RowMark({ busy, connected }: { busy: boolean; connected: boolean }) {
  if (busy) return <RowSpinner />;
  const Icon = connected ? ChevronRight : Plus;
  return <Icon size={16} aria-hidden="true" className="shrink-0 text-foreground-tertiary" />;
}
