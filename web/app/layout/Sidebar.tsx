// The navigation column of the signed-in window, also shown as the drawer of a narrow window.
import { Gift, LayoutDashboard, LogOut, ShoppingBag, Sparkle, X } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Link, useLocation } from "react-router";
import { hasUnseenWhatsNew, markWhatsNewSeen } from "../../account/whats-new";
import { WhatsNewModal } from "../../account/WhatsNewModal";
import { useMemoryStore } from "../../notes/memory/MemoryStoreProvider";
import { useAuth } from "../../platform/auth/AuthProvider";
import { DRAG_REGION_ATTRIBUTE } from "../../platform/native";
import { ASSISTANT_PLATFORM, isMacUserAgent } from "../../platform/flags";
import { useTheme } from "../../platform/providers/ThemeProvider";
import { DEVICE_SHOP_URL, WEB_APP_URL } from "../../platform/service/settings";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { Logo } from "../../platform/ui/Logo";
import { useAssistantAvailability } from "./AssistantAvailabilityProvider";
import { isNavItemActive, visibleNavItems, type NavItem } from "./nav-items";
import { openExternalUrl } from "../../platform/native/open-external";
import { useDeviceShopEntry } from "./use-device-shop-entry";

export const WHATS_NEW_AUTO_OPEN_DELAY_MS = 800;
const REFERRALS_PATH = "/settings/invite";
const ENTRY_MOTION =
  "transition-[background-color,color,box-shadow] duration-200 ease-[cubic-bezier(0.33,1,0.68,1)]";

/** The dialog's automatic opening, once per page load: one sidebar at a time holds the schedule
 *  (one that unmounts before it fires hands it on to the next), the opened dialog stays open in a
 *  sidebar that replaces the one that opened it, and once the user closes it, it is done. */
let whatsNewAutoOpen: { phase: "idle" | "shown" | "done" } | { phase: "scheduled"; by: object } = {
  phase: "idle",
};

export interface SidebarProps {
  asDrawer?: boolean;
  open?: boolean;
  onClose?: () => void;
}

function entryClass(active: boolean): string {
  return joinClassNames(
    "group flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left text-sm",
    ENTRY_MOTION,
    active
      ? "bg-foreground text-background shadow-[0_1px_2px_rgba(0,0,0,.08)]"
      : "bg-transparent text-foreground-secondary hover:bg-background-secondary",
  );
}

function EntryIcon({ icon: Icon }: { icon: NavItem["icon"] }) {
  return (
    <Icon
      size={18}
      aria-hidden="true"
      className="shrink-0 transition-transform duration-200 group-hover:scale-110"
    />
  );
}

function Badge({ text, active }: { text: string; active: boolean }) {
  return (
    <span
      className={joinClassNames(
        "ml-auto rounded-full px-1.5 py-0.5 text-[10px] font-medium uppercase",
        active ? "bg-background/22 text-background" : "bg-accent/18 text-accent",
      )}
    >
      {text}
    </span>
  );
}

function FootCard({
  icon,
  title,
  subtitle,
  children,
}: {
  icon: ReactNode;
  title: string;
  subtitle: string;
  children?: ReactNode;
}) {
  return (
    <>
      <span className="relative shrink-0">
        {icon}
        {children}
      </span>
      <span className="flex min-w-0 flex-col">
        <span className="truncate font-medium">{title}</span>
        <span className="truncate text-xs opacity-75">{subtitle}</span>
      </span>
    </>
  );
}

export function Sidebar({ asDrawer = false, open = false, onClose }: SidebarProps) {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const { user, signOut } = useAuth();
  const { colorScheme } = useTheme();
  const { canUseMemory, loadAccess } = useMemoryStore();
  const assistantEnabled = useAssistantAvailability();
  const showDeviceShop = useDeviceShopEntry(user?.id ?? null);
  const [whatsNewUnseen, setWhatsNewUnseen] = useState(hasUnseenWhatsNew);
  const [whatsNewOpen, setWhatsNewOpen] = useState(() => whatsNewAutoOpen.phase === "shown");
  const close = useCallback(() => onClose?.(), [onClose]);

  useEffect(() => {
    void loadAccess();
  }, [loadAccess]);

  useEffect(() => {
    if (!hasUnseenWhatsNew() || whatsNewAutoOpen.phase !== "idle") return;
    const schedule = { phase: "scheduled" as const, by: {} };
    whatsNewAutoOpen = schedule;
    const timer = setTimeout(() => {
      whatsNewAutoOpen = { phase: "shown" };
      setWhatsNewOpen(true);
    }, WHATS_NEW_AUTO_OPEN_DELAY_MS);
    return () => {
      clearTimeout(timer);
      if (whatsNewAutoOpen === schedule) whatsNewAutoOpen = { phase: "idle" };
    };
  }, []);

  const closeWhatsNew = () => {
    whatsNewAutoOpen = { phase: "done" };
    setWhatsNewOpen(false);
    markWhatsNewSeen();
    setWhatsNewUnseen(false);
  };

  const openLink = (url: string) => {
    close();
    void openExternalUrl(url);
  };

  const items = visibleNavItems({
    canUseMemory,
    assistantPlatform: ASSISTANT_PLATFORM,
    assistantEnabled,
  });
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };
  const referralsActive = isNavItemActive({ path: REFERRALS_PATH, exact: false }, pathname);

  return (
    <aside
      aria-label="Sidebar"
      inert={asDrawer && !open}
      className={joinClassNames(
        "flex h-full w-[220px] shrink-0 flex-col border-r border-border bg-background-secondary text-foreground",
        asDrawer && "shadow-2xl",
      )}
    >
      <div
        {...dragRegion}
        className={joinClassNames(
          "flex shrink-0 justify-between px-4",
          isMacUserAgent ? "h-[68px] items-end pb-3" : "h-12 items-center",
        )}
      >
        <Link to="/" onClick={close}>
          <Logo lockup="horizontal" scheme="secondary" variant={colorScheme} height={22} />
        </Link>
        {asDrawer && (
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            aria-label={t("Close")}
            onClick={close}
          >
            <X size={18} aria-hidden="true" />
          </button>
        )}
      </div>

      <nav className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto px-3 py-2">
        {items.map((item) => {
          const active = isNavItemActive(item, pathname);
          return (
            <Link
              key={item.path}
              to={item.path}
              onClick={close}
              aria-current={active ? "page" : undefined}
              className={entryClass(active)}
            >
              <EntryIcon icon={item.icon} />
              <span className="truncate">{t(item.label)}</span>
              {item.badge && <Badge text={t(item.badge)} active={active} />}
            </Link>
          );
        })}
        <hr className="my-2 border-border" />
        <button
          type="button"
          className={entryClass(false)}
          title={t("Open the Velka web dashboard in your browser")}
          onClick={() => openLink(WEB_APP_URL)}
        >
          <EntryIcon icon={LayoutDashboard} />
          <span className="truncate">{t("Web Dashboard")}</span>
        </button>
        {showDeviceShop && (
          <button
            type="button"
            className={entryClass(false)}
            title={t("Shop the Velka device")}
            onClick={() => openLink(DEVICE_SHOP_URL)}
          >
            <EntryIcon icon={ShoppingBag} />
            <span className="truncate">{t("Get Velka")}</span>
          </button>
        )}
      </nav>

      <div className="flex shrink-0 flex-col gap-1 border-t border-border px-3 py-3">
        <button
          type="button"
          className={entryClass(false)}
          onClick={() => {
            close();
            setWhatsNewOpen(true);
          }}
        >
          <FootCard
            icon={<Sparkle size={18} aria-hidden="true" />}
            title={t("What's New")}
            subtitle={t("Latest features")}
          >
            {whatsNewUnseen && (
              <span
                data-testid="whats-new-dot"
                className="absolute -top-0.5 -right-0.5 size-2 rounded-full bg-[#ef4444] ring-2 ring-background-secondary"
              />
            )}
          </FootCard>
        </button>
        <Link
          to={REFERRALS_PATH}
          onClick={close}
          aria-current={referralsActive ? "page" : undefined}
          className={entryClass(referralsActive)}
        >
          <FootCard
            icon={<Gift size={18} aria-hidden="true" />}
            title={t("Refer a friend")}
            subtitle={t("Earn $15 Velka Cash")}
          />
        </Link>
        {user?.email && (
          <p className="truncate px-3 pt-1 text-xs text-foreground-tertiary" title={user.email}>
            {user.email}
          </p>
        )}
        <button
          type="button"
          className={joinClassNames(entryClass(false), "hover:text-red-600")}
          onClick={() => {
            close();
            void signOut();
          }}
        >
          <EntryIcon icon={LogOut} />
          <span>{t("Log Out")}</span>
        </button>
      </div>
      <WhatsNewModal open={whatsNewOpen} onClose={closeWhatsNew} />
    </aside>
  );
}
