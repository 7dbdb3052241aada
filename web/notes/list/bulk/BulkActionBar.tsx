// The floating bar of the notes list's selection mode: label, merge, archive or unarchive, sync and
// delete the selected notes. It only draws the buttons; `BulkActions` wires them.
import {
  Archive,
  ArchiveRestore,
  LoaderCircle,
  Merge,
  RefreshCw,
  Tag,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { enterStyle, useEnterTransition } from "../../../recording/pill/use-enter-transition";
import type { ViewMode } from "../feed-types";

export interface BulkActionBarProps {
  /** How many notes are selected; every button but "Merge" is enabled above 0. */
  selectedCount: number;
  /** Whether the selection can be merged (`canMergeSelection`). */
  canMerge: boolean;
  /** True while a merge runs: "Merge" shows a spinner and is disabled. */
  merging: boolean;
  /** "archived" offers Unarchive, Sync, Delete; "active" Label, Merge, Archive, Sync, Delete. */
  viewMode: ViewMode;
  onLabel: () => void;
  onMerge: () => void;
  onArchive: () => void;
  onUnarchive: () => void;
  onExport: () => void;
  onDelete: () => void;
}

interface BarButton {
  caption: string;
  icon: LucideIcon;
  onClick: () => void;
  enabled: boolean;
  busy?: boolean;
  danger?: boolean;
}

export function BulkActionBar({
  selectedCount,
  canMerge,
  merging,
  viewMode,
  onLabel,
  onMerge,
  onArchive,
  onUnarchive,
  onExport,
  onDelete,
}: BulkActionBarProps) {
  const { t } = useTranslation();
  const entered = useEnterTransition();
  const any = selectedCount > 0;
  const sync: BarButton = { caption: "Sync", icon: RefreshCw, onClick: onExport, enabled: any };
  const remove: BarButton = {
    caption: "Delete",
    icon: Trash2,
    onClick: onDelete,
    enabled: any,
    danger: true,
  };
  const buttons: BarButton[] =
    viewMode === "archived"
      ? [
          { caption: "Unarchive", icon: ArchiveRestore, onClick: onUnarchive, enabled: any },
          sync,
          remove,
        ]
      : [
          { caption: "Label", icon: Tag, onClick: onLabel, enabled: any },
          {
            caption: "Merge",
            icon: Merge,
            onClick: onMerge,
            enabled: canMerge && !merging,
            busy: merging,
          },
          { caption: "Archive", icon: Archive, onClick: onArchive, enabled: any },
          sync,
          remove,
        ];

  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-6 z-50 flex justify-center px-4">
      <div
        role="toolbar"
        className="pointer-events-auto flex items-stretch rounded-2xl border border-border bg-card px-2 py-1.5 shadow-lg"
        style={enterStyle(entered, { rise: 16, scale: 0.95, ms: 300 })}
      >
        {buttons.map(({ caption, icon: Icon, onClick, enabled, busy, danger }, index) => {
          const label = t(caption);
          return (
            <Fragment key={caption}>
              {index > 0 && <span aria-hidden="true" className="mx-1 my-1.5 w-px bg-border" />}
              <button
                type="button"
                aria-label={t("{{action}} selected notes", { action: label })}
                disabled={!enabled}
                className={`flex min-w-14 flex-col items-center gap-0.5 rounded-xl px-2 py-1 text-xs hover:bg-background-secondary disabled:pointer-events-none disabled:opacity-40 ${danger ? "text-error" : ""}`}
                onClick={onClick}
              >
                {busy ? (
                  <LoaderCircle size={18} className="animate-spin" aria-hidden="true" />
                ) : (
                  <Icon size={18} aria-hidden="true" />
                )}
                {label}
              </button>
            </Fragment>
          );
        })}
      </div>
    </div>
  );
}
