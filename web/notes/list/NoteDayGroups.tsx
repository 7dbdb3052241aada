// The notes by day, each group under its label, fading in one after the other.
import { useNavigate } from "react-router";
import type { DayGroup } from "./feed-model";
import { NoteRow } from "./NoteRow";
import type { NotesListPageState } from "./use-notes-list-page";

const GROUP_STAGGER_MS = 80;
const ROW_STAGGER_MS = 40;
/** Groups and rows past these places share the last delay, so that a long page or a later page
 *  of the list shows at once. */
const STAGGER_STEPS = 8;

const stagger = (index: number, ms: number) => Math.min(index, STAGGER_STEPS) * ms;

export function NoteDayGroups({ page, now }: { page: NotesListPageState; now: Date }) {
  const navigate = useNavigate();
  const { feed, selection, menu, actions } = page;
  const archivedView = feed.viewMode === "archived";
  return (
    <>
      {feed.dayGroups.map((group: DayGroup, groupIndex) => (
        <section key={group.key ?? "undated"} className="mb-2 px-2">
          {group.label && (
            <h2 className="px-3 pt-3 pb-1 text-xs font-semibold text-foreground-secondary">
              {group.label}
            </h2>
          )}
          {group.notes.map((note, rowIndex) => (
            <NoteRow
              key={note.id}
              note={note}
              now={now}
              selecting={selection.selecting}
              selected={selection.selection.has(note.id)}
              menuOpen={menu.openNoteId === note.id}
              taskCount={feed.taskCounts.get(note.id)}
              labelsById={feed.labelsById}
              delayMs={stagger(groupIndex, GROUP_STAGGER_MS) + stagger(rowIndex, ROW_STAGGER_MS)}
              onClick={() =>
                selection.selecting ? selection.toggle(note.id) : void navigate(`/notes/${note.id}`)
              }
              onToggleMenu={() => menu.setOpenNoteId(menu.openNoteId === note.id ? null : note.id)}
              menu={{
                archivedView,
                downloading: actions.downloadingNoteId === note.id,
                onDismiss: menu.close,
                onRename: () => page.setRenameNoteId(note.id),
                onEditLabels: () => page.setLabelsNoteId(note.id),
                onShare: () => page.setShareNoteId(note.id),
                onDownload: () => void actions.downloadNoteAudio(note),
                onArchive: () => actions.archiveNote(note.id),
                onUnarchive: () => actions.unarchiveNote(note.id),
                onDelete: () => page.setDeleteNoteId(note.id),
              }}
            />
          ))}
        </section>
      ))}
    </>
  );
}
