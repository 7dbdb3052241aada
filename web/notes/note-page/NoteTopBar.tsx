// The note page's top bar: back to the list, the three tabs (Action with its open-items badge)
// and the note menu.
import { ArrowLeft, EllipsisVertical } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { joinClassNames } from "../../platform/ui/classes";
import { canRetranscribe, openTaskCount, type Note } from "./note-records";
import { AudioMenuItems } from "./NoteMediaDialogs";
import { MenuDivider, MenuItem, PopoverMenu } from "./PopoverMenu";
import type { NoteMedia } from "./use-note-media";
import type { NoteMenuState } from "./use-note-menu";
import type { NotePageState, NoteTab } from "./use-note-page";

const TABS: ReadonlyArray<[NoteTab, string]> = [
  ["capture", "Capture"],
  ["recall", "Recall"],
  ["action", "Action"],
];

export interface NoteTopBarProps {
  page: NotePageState;
  menu: NoteMenuState;
  media: NoteMedia;
}

export function NoteTopBar({ page, menu, media }: NoteTopBarProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const open = openTaskCount(page.taskList.tasks);
  return (
    <div className="flex items-center gap-2 border-b border-border px-3 py-2">
      <button
        type="button"
        aria-label={t("Back")}
        className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
        onClick={() => void navigate("/")}
      >
        <ArrowLeft size={18} aria-hidden="true" />
      </button>
      <div role="tablist" className="mx-auto flex rounded-full bg-background-secondary p-0.5">
        {TABS.map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={page.activeTab === key}
            className={joinClassNames(
              "relative rounded-full px-3 py-1 text-sm font-medium",
              page.activeTab === key
                ? "bg-foreground text-background"
                : "text-foreground-secondary hover:text-foreground",
            )}
            onClick={() => page.chooseTab(key)}
          >
            {t(label)}
            {key === "action" && open > 0 && (
              <span
                data-testid="open-items-badge"
                className="absolute -top-1 -right-1 flex size-4 items-center justify-center rounded-full bg-error text-[10px] text-white"
              >
                {open}
              </span>
            )}
          </button>
        ))}
      </div>
      <div className="relative">
        <button
          type="button"
          aria-label={t("Note menu")}
          aria-expanded={menu.menuOpen}
          className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
          onClick={() => menu.setMenuOpen(!menu.menuOpen)}
        >
          <EllipsisVertical size={18} aria-hidden="true" />
        </button>
        {menu.menuOpen && page.note && <NoteMenu note={page.note} menu={menu} media={media} />}
      </div>
    </div>
  );
}

function NoteMenu({ note, menu, media }: { note: Note; menu: NoteMenuState; media: NoteMedia }) {
  const { t } = useTranslation();
  const choose = (action: () => void) => () => {
    menu.setMenuOpen(false);
    action();
  };
  return (
    <PopoverMenu align="right" onClose={() => menu.setMenuOpen(false)}>
      <MenuItem onClick={choose(() => menu.openShare(false))}>{t("Share via Email")}</MenuItem>
      <MenuItem disabled={menu.syncing} onClick={choose(() => void menu.startSync())}>
        {t("Sync")}
      </MenuItem>
      <MenuDivider />
      {canRetranscribe(note) && (
        <MenuItem onClick={choose(() => menu.setAskRetranscribe(true))}>
          {t("Retranscribe")}
        </MenuItem>
      )}
      <AudioMenuItems media={media} choose={choose} />
      <MenuItem danger onClick={choose(() => menu.setAskDelete(true))}>
        {t("Delete Note")}
      </MenuItem>
    </PopoverMenu>
  );
}
