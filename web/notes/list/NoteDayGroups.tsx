// The notes by day, each group under its label, fading in one after the other.
import { memo } from "react";
import { useEnterTransition } from "../../recording/pill/use-enter-transition";
import type { Label } from "../labels/label-service";
import type { DayGroup } from "./feed-model";
import type { TaskCount } from "./feed-queries";
import { NoteRow } from "./NoteRow";
import type { NoteRowHandlers, NotesListPageState } from "./use-notes-list-page";

const GROUP_STAGGER_MS = 80;
const ROW_STAGGER_MS = 40;
/** Groups and rows past these places share the last delay, so that a long page or a later page
 *  of the list shows at once. */
const STAGGER_STEPS = 8;
/** A guess at a group's height until it has been drawn once; drawn groups keep their own. */
const GROUP_HEAD_PX = 40;
const ROW_PX = 64;

const stagger = (index: number, ms: number) => Math.min(index, STAGGER_STEPS) * ms;

interface DaySectionProps {
  group: DayGroup;
  index: number;
  skipOffscreen: boolean;
  now: Date;
  selecting: boolean;
  selection: ReadonlySet<string>;
  openMenuNoteId: string | null;
  downloadingNoteId: string | null;
  archivedView: boolean;
  taskCounts: ReadonlyMap<string, TaskCount>;
  labelsById: ReadonlyMap<string, Label>;
  handlers: NoteRowHandlers;
}

/** Whether a group would draw the same: the list is grouped anew on every change, so groups are
 *  compared by their notes, and the page's selection and open menu only where they touch them. */
function sameSection(before: DaySectionProps, after: DaySectionProps): boolean {
  const { group: a, selection: selectedBefore, ...restBefore } = before;
  const { group: b, selection: selectedAfter, ...restAfter } = after;
  const concerns = (id: string | null) => id !== null && b.notes.some((note) => note.id === id);
  return (
    a.label === b.label &&
    a.notes.length === b.notes.length &&
    a.notes.every((note, i) => note === b.notes[i]) &&
    b.notes.every((note) => selectedBefore.has(note.id) === selectedAfter.has(note.id)) &&
    (Object.keys(restAfter) as Array<keyof typeof restAfter>).every(
      (key) =>
        restBefore[key] === restAfter[key] ||
        ((key === "openMenuNoteId" || key === "downloadingNoteId") &&
          !concerns(restBefore[key]) &&
          !concerns(restAfter[key])),
    )
  );
}

const DaySection = memo(function DaySection({
  group,
  index,
  skipOffscreen,
  now,
  selecting,
  selection,
  openMenuNoteId,
  downloadingNoteId,
  archivedView,
  taskCounts,
  labelsById,
  handlers,
}: DaySectionProps) {
  // A skipped group clips what sticks out of it: not while one of its rows shows its menu.
  const menuHere = group.notes.some((note) => note.id === openMenuNoteId);
  return (
    <section
      className="mb-2 px-2"
      style={{
        containIntrinsicSize: `auto ${GROUP_HEAD_PX + group.notes.length * ROW_PX}px`,
        contentVisibility: skipOffscreen && !menuHere ? "auto" : undefined,
      }}
    >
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
          selecting={selecting}
          selected={selection.has(note.id)}
          menuOpen={openMenuNoteId === note.id}
          archivedView={archivedView}
          downloading={downloadingNoteId === note.id}
          taskCount={taskCounts.get(note.id)}
          labelsById={labelsById}
          delayMs={stagger(index, GROUP_STAGGER_MS) + stagger(rowIndex, ROW_STAGGER_MS)}
          handlers={handlers}
        />
      ))}
    </section>
  );
}, sameSection);

export function NoteDayGroups({ page }: { page: NotesListPageState }) {
  const { feed, selection, rowHandlers, rowsNow, actions } = page;
  // Groups out of view are not laid out or painted, which keeps a long list smooth; only from the
  // second frame on, so that every group is drawn (and keeps its height) before the list's scroll
  // offset is put back.
  const skipOffscreen = useEnterTransition();
  return feed.dayGroups.map((group, index) => (
    <DaySection
      key={group.key ?? "undated"}
      group={group}
      index={index}
      skipOffscreen={skipOffscreen}
      now={rowsNow}
      selecting={selection.selecting}
      selection={selection.selection}
      openMenuNoteId={page.openMenuNoteId}
      downloadingNoteId={actions.downloadingNoteId}
      archivedView={feed.viewMode === "archived"}
      taskCounts={feed.taskCounts}
      labelsById={feed.labelsById}
      handlers={rowHandlers}
    />
  ));
}
