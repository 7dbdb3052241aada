// The What's New dialog: recent features, each with a way to try it. It is drawn at the document's
// root, centred over the window, wherever the sidebar that opens it sits (a closed, translated
// drawer included).
import {
  Gift,
  KeyRound,
  Play,
  Plug,
  Scissors,
  Sparkles,
  Square,
  X,
  type LucideIcon,
} from "lucide-react";
import { useId } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { buttonClass } from "../platform/ui/classes";
import { useLayer } from "../platform/ui/use-layer";
import { ToggleSwitch } from "./assistant/ToggleSwitch";
import { clearPreferenceCache } from "./settings/preference-caches";
import { storedFlag, useSettingsRow, type StoredRow } from "./settings/use-settings-row";

export interface WhatsNewItem {
  id: string;
  icon: LucideIcon;
  title: string;
  description: string;
  to: string;
  cta?: string;
  extraTo?: string;
  extraCta?: string;
}

export const WHATS_NEW_ITEMS: readonly WhatsNewItem[] = [
  {
    id: "crop",
    icon: Scissors,
    title: "Crop audio to a new note",
    description:
      "Trim a clip from a recording and save it as its own note. Open any note with audio to try it.",
    to: "/",
    cta: "Open notes",
  },
  {
    id: "referral",
    icon: Gift,
    title: "Referral link for sharing Velka",
    description: "Share your invite link. Friends get $10 off a device; you earn $15 Velka Cash.",
    to: "/settings/invite",
    cta: "Get your link",
  },
  {
    id: "obsidian",
    icon: KeyRound,
    title: "Obsidian plugin token",
    description:
      "Generate a token for the Velka Obsidian plugin to auto-sync notes into your vault.",
    to: "/notion/obsidian",
    cta: "Open Obsidian",
  },
  {
    id: "integrations",
    icon: Plug,
    title: "More notes and task integrations",
    description:
      "Sync notes to Notion, Obsidian, and Slack, and push tasks to Reminders, Things, Linear, and more.",
    to: "/notion",
    cta: "Notes apps",
    extraTo: "/reminders",
    extraCta: "Task apps",
  },
];

const MEETING_SWITCHES = [
  {
    column: "auto_record_on_meeting_start",
    icon: Play,
    title: "Automatically start recording",
    line: "Start a note as soon as Velka detects a meeting",
  },
  {
    column: "auto_stop_immediately_on_meeting_end",
    icon: Square,
    title: "Automatically stop recording",
    line: "Stop the note as soon as the meeting ends",
  },
] as const;

const MEETING_COLUMNS = MEETING_SWITCHES.map((entry) => entry.column).join(", ");

function meetingSwitchesFrom(row: StoredRow): Record<string, boolean> {
  return Object.fromEntries(
    MEETING_SWITCHES.map(({ column }) => [column, storedFlag(row, column, false)]),
  );
}

export interface WhatsNewModalProps {
  open: boolean;
  onClose: () => void;
}

export function WhatsNewModal({ open, onClose }: WhatsNewModalProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const titleId = useId();
  const switches = useSettingsRow(MEETING_COLUMNS, meetingSwitchesFrom, open);
  const layer = useLayer({ open, onEscape: onClose });

  if (!open) return null;
  const go = (to: string) => {
    onClose();
    void navigate(to);
  };
  return createPortal(
    <div className="fixed inset-0 z-[100] flex items-center justify-center p-4">
      <div
        className="animate-fade-in absolute inset-0 bg-black/40"
        aria-hidden="true"
        onClick={onClose}
      />
      <div
        ref={layer}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className="animate-scale-in relative outline-none flex max-h-[85vh] w-full max-w-lg flex-col overflow-hidden rounded-2xl border border-border bg-card text-foreground shadow-lg"
      >
        <header className="flex items-start gap-3 border-b border-border px-5 py-4">
          <Sparkles size={20} className="mt-1 shrink-0 text-accent" aria-hidden="true" />
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="font-heading text-lg">
              {t("What's New")}
            </h2>
            <p className="text-sm text-foreground-secondary">
              {t("A few things we shipped recently")}
            </p>
          </div>
          <button
            type="button"
            className={buttonClass({ variant: "ghost", size: "sm" })}
            aria-label={t("Close")}
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <ul className="flex flex-col gap-3 overflow-y-auto px-5 py-4">
          {MEETING_SWITCHES.map(({ column, icon: Icon, title, line }) => (
            <li
              key={column}
              className="flex items-center gap-3 rounded-xl border border-border p-4"
            >
              <Icon size={18} className="shrink-0 text-foreground-secondary" aria-hidden="true" />
              <div className="flex min-w-0 flex-1 flex-col">
                <h3 className="text-sm font-medium">{t(title)}</h3>
                <p className="text-sm text-foreground-secondary">{t(line)}</p>
              </div>
              <ToggleSwitch
                label={t(title)}
                checked={switches.values[column]}
                onChange={(next) => {
                  clearPreferenceCache("meeting");
                  void switches.save({ [column]: next });
                }}
              />
            </li>
          ))}
          {WHATS_NEW_ITEMS.map((item) => (
            <li key={item.id} className="flex gap-3 rounded-xl border border-border p-4">
              <item.icon
                size={18}
                className="mt-0.5 shrink-0 text-foreground-secondary"
                aria-hidden="true"
              />
              <div className="flex min-w-0 flex-1 flex-col gap-2">
                <h3 className="text-sm font-medium">{t(item.title)}</h3>
                <p className="text-sm text-foreground-secondary">{t(item.description)}</p>
                <div className="flex flex-wrap gap-2">
                  <button
                    type="button"
                    className={buttonClass({ variant: "surface", size: "sm" })}
                    onClick={() => go(item.to)}
                  >
                    {t(item.cta ?? "Open")}
                  </button>
                  {item.extraTo && item.extraCta && (
                    <button
                      type="button"
                      className={buttonClass({ variant: "surface", size: "sm" })}
                      onClick={() => go(item.extraTo!)}
                    >
                      {t(item.extraCta)}
                    </button>
                  )}
                </div>
              </div>
            </li>
          ))}
        </ul>
      </div>
    </div>,
    document.body,
  );
}
