// The notes by day, each group under its label; only the headings and rows near the view are
// drawn. The groups and rows of the list's first showing fade in one after the other.
import { memo, useMemo } from "react";
import { useEnterTransition } from "../../recording/pill/use-enter-transition";
import type { Label } from "../labels/label-service";
import type { DayGroup } from "./feed-model";
import type { TaskCount } from "./feed-queries";
import type { FeedNote } from "./feed-types";
import type { WindowItem } from "./list-window";
import { NoteRow } from "./NoteRow";
import { useListWindow, windowItemAttributes } from "./use-list-window";
import type { NoteRowHandlers, NotesListPageState } from "./use-notes-list-page";

const GROUP_STAGGER_MS = 80;
const ROW_STAGGER_MS = 40;
/** Groups and rows past these places share the last delay, so that a long first page shows at
 *  once. */
const STAGGER_STEPS = 8;
/** Guesses at the heights of what has not been drawn yet. */
const HEADING_PX = 32;
const GROUP_GAP_PX = 8;
const ROW_PX = 60;
const ROW_LINE_PX = 24;
/** How far above and below the view rows are drawn. */
const OVERSCAN_PX = 600;

/** The heights of the headings and rows drawn so far, for the page's life: the list drawn again
 *  has the height it had, so that its scroll offset is put back on the same rows. */
const drawnHeights = new Map<string, number>();

const stagger = (index: number, ms: number) => Math.min(index, STAGGER_STEPS) * ms;
const groupKey = (group: DayGroup) => group.key ?? "undated";
const headingItemKey = (group: DayGroup) => `day:${groupKey(group)}`;
const rowItemKey = (note: FeedNote) => `note:${note.id}`;

/** A heading, then the group's rows, for every group. */
function windowItems(groups: readonly DayGroup[]): WindowItem[] {
  return groups.flatMap((group, index) => [
    { key: headingItemKey(group), estimatePx: HEADING_PX + (index > 0 ? GROUP_GAP_PX : 0) },
    ...group.notes.map((note) => ({
      key: rowItemKey(note),
      estimatePx:
        ROW_PX +
        (note.linked_event_title ? ROW_LINE_PX : 0) +
        ((note.labels?.length ?? 0) > 0 ? ROW_LINE_PX : 0),
    })),
  ]);
}

interface GroupPart {
  group: DayGroup;
  groupIndex: number;
  /** The heading's item index; row i of the group is item `headingIndex + 1 + i`. */
  headingIndex: number;
  headingShown: boolean;
  /** The group's rows drawn: [firstRow, endRow). */
  firstRow: number;
  endRow: number;
}

/** The part of each group that falls in the items [start, end). */
function groupParts(groups: readonly DayGroup[], start: number, end: number): GroupPart[] {
  const parts: GroupPart[] = [];
  let headingIndex = 0;
  groups.forEach((group, groupIndex) => {
    const groupEnd = headingIndex + 1 + group.notes.length;
    if (groupEnd > start && headingIndex < end) {
      parts.push({
        group,
        groupIndex,
        headingIndex,
        headingShown: headingIndex >= start,
        firstRow: Math.max(0, start - headingIndex - 1),
        endRow: Math.min(group.notes.length, end - headingIndex - 1),
      });
    }
    headingIndex = groupEnd;
  });
  return parts;
}

interface DaySectionProps extends GroupPart {
  measureItem: (element: HTMLElement | null) => (() => void) | undefined;
  /** The list's first showing: rows fade in. */
  entering: boolean;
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
  groupIndex,
  headingIndex,
  headingShown,
  firstRow,
  endRow,
  measureItem,
  entering,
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
  return (
    <section className="px-2">
      {headingShown && (
        <div
          ref={measureItem}
          {...windowItemAttributes(headingItemKey(group), headingIndex)}
          className={groupIndex > 0 ? "pt-2" : undefined}
        >
          {group.label && (
            <h2 className="px-3 pt-3 pb-1 text-xs font-semibold text-foreground-secondary">
              {group.label}
            </h2>
          )}
        </div>
      )}
      {group.notes.slice(firstRow, endRow).map((note, drawn) => {
        const rowIndex = firstRow + drawn;
        return (
          <div
            key={note.id}
            ref={measureItem}
            {...windowItemAttributes(rowItemKey(note), headingIndex + 1 + rowIndex)}
          >
            <NoteRow
              note={note}
              now={now}
              selecting={selecting}
              selected={selection.has(note.id)}
              menuOpen={openMenuNoteId === note.id}
              archivedView={archivedView}
              downloading={downloadingNoteId === note.id}
              taskCount={taskCounts.get(note.id)}
              labelsById={labelsById}
              fadeDelayMs={
                entering
                  ? stagger(groupIndex, GROUP_STAGGER_MS) + stagger(rowIndex, ROW_STAGGER_MS)
                  : null
              }
              handlers={handlers}
            />
          </div>
        );
      })}
    </section>
  );
}, sameSection);

export function NoteDayGroups({
  page,
  scrollArea,
}: {
  page: NotesListPageState;
  /** The element that scrolls the list. */
  scrollArea: HTMLElement | null;
}) {
  const { feed, selection, rowHandlers, rowsNow, actions } = page;
  const entering = !useEnterTransition();
  const items = useMemo(() => windowItems(feed.dayGroups), [feed.dayGroups]);
  const { start, end, padTop, padBottom, attachList, measureItem } = useListWindow(
    items,
    drawnHeights,
    scrollArea,
    OVERSCAN_PX,
  );
  return (
    <div ref={attachList}>
      <div style={{ height: padTop }} aria-hidden="true" />
      {groupParts(feed.dayGroups, start, end).map((part) => (
        <DaySection
          key={groupKey(part.group)}
          {...part}
          measureItem={measureItem}
          entering={entering}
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
      ))}
      <div style={{ height: padBottom }} aria-hidden="true" />
    </div>
  );
}
