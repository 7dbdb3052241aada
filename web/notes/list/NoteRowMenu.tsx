// A note row's "more" button and its menu, which opens where it stays inside the window. Every
// item closes the menu before it acts; a press anywhere outside and Escape on top of it close it
// too.
import {
  Archive,
  ArchiveRestore,
  Download,
  MoreHorizontal,
  Pencil,
  RefreshCw,
  Share2,
  Tag,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import {
  placementClass,
  placementStyle,
  useFloatingPlacement,
} from "../../platform/ui/floating-placement";
import { useLayer } from "../../platform/ui/use-layer";
import type { FeedNote } from "./feed-types";
import { hasDownloadableAudio } from "./use-note-row-actions";
import type { NoteRowHandlers } from "./use-notes-list-page";

export interface NoteRowMenuProps {
  note: FeedNote;
  open: boolean;
  archivedView: boolean;
  /** This note's audio is downloading. */
  downloading: boolean;
  handlers: NoteRowHandlers;
}

interface MenuItem {
  label: string;
  icon: LucideIcon;
  action: () => void;
  disabled?: boolean;
  danger?: boolean;
  separatorBefore?: boolean;
}

export function NoteRowMenu({ note, open, archivedView, downloading, handlers }: NoteRowMenuProps) {
  const { t } = useTranslation();
  const { id } = note;
  const onDismiss = handlers.closeMenu;
  const container = useRef<HTMLDivElement>(null);
  const menu = useLayer({ open, onEscape: onDismiss });
  const placement = useFloatingPlacement(menu, open);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!container.current?.contains(event.target as Node)) onDismiss();
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open, onDismiss]);

  const items: MenuItem[] = [
    { label: "Rename", icon: Pencil, action: () => handlers.rename(id) },
    { label: "Edit labels", icon: Tag, action: () => handlers.editLabels(id) },
    { label: "Share via Email", icon: Share2, action: () => handlers.share(id) },
    { label: "Sync", icon: RefreshCw, action: () => handlers.sync(id) },
    ...(hasDownloadableAudio(note)
      ? [
          {
            label: "Download Audio",
            icon: Download,
            action: () => handlers.download(note),
            disabled: downloading,
          },
        ]
      : []),
    archivedView
      ? {
          label: "Unarchive",
          icon: ArchiveRestore,
          action: () => handlers.unarchive(id),
          separatorBefore: true,
        }
      : {
          label: "Archive",
          icon: Archive,
          action: () => handlers.archive(id),
          separatorBefore: true,
        },
    { label: "Delete", icon: Trash2, action: () => handlers.askDelete(id), danger: true },
  ];

  return (
    <div ref={container} className="relative shrink-0">
      <button
        type="button"
        aria-label={t("More options")}
        aria-haspopup="menu"
        aria-expanded={open}
        className={joinClassNames(
          "rounded-lg p-1 text-foreground-secondary group-hover:opacity-100 hover:bg-background-tertiary focus-visible:opacity-100",
          open ? "opacity-100" : "opacity-0",
        )}
        onClick={() => handlers.toggleMenu(id)}
      >
        <MoreHorizontal size={16} aria-hidden="true" />
      </button>
      {open && (
        <div
          ref={menu}
          role="menu"
          tabIndex={-1}
          style={placementStyle(placement)}
          className={joinClassNames(
            "animate-scale-in absolute right-0 z-20 w-48 rounded-xl border border-border bg-card py-1 shadow-lg outline-none",
            placementClass(placement),
          )}
        >
          {items.map(({ label, icon: Icon, action, disabled, danger, separatorBefore }) => (
            <div key={label}>
              {separatorBefore && <div role="separator" className="my-1 h-px bg-border" />}
              <button
                type="button"
                role="menuitem"
                disabled={disabled}
                className={joinClassNames(
                  "flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm hover:bg-background-secondary disabled:opacity-45",
                  danger && "text-error",
                )}
                onClick={() => {
                  onDismiss();
                  action();
                }}
              >
                <Icon size={14} aria-hidden="true" />
                {t(label)}
              </button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
