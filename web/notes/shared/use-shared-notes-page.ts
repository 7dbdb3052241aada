// The shared notes list's state: the shares inviting the user (loaded on mount and again, quietly,
// whenever the window gains focus), the search, the date filter and its custom range.
import { useEffect, useState } from "react";
import type { DateFilter } from "../list/feed-types";
import {
  filterShares,
  groupSharesByDay,
  isFiltered,
  NO_SHARED_FILTERS,
  type SharedFilters,
  type SharedNoteRow,
} from "./shared-model";
import { loadSharedRows } from "./shared-service";

export function useSharedNotesPage() {
  const [rows, setRows] = useState<SharedNoteRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [filters, setFilters] = useState<SharedFilters>(NO_SHARED_FILTERS);
  const [pickerOpen, setPickerOpen] = useState(false);

  useEffect(() => {
    let mounted = true;
    const load = async () => {
      const loaded = await loadSharedRows().catch(() => []);
      if (!mounted) return;
      if (loaded) setRows(loaded);
      setLoading(false);
    };
    void load();
    // Coming back to the window reloads quietly; the filters stay.
    const onFocus = () => void load();
    window.addEventListener("focus", onFocus);
    return () => {
      mounted = false;
      window.removeEventListener("focus", onFocus);
    };
  }, []);

  const now = new Date();
  const groups = groupSharesByDay(filterShares(rows, filters, now), now);

  return {
    loading,
    now,
    groups,
    filters,
    filtered: isFiltered(filters),
    setSearch: (search: string) => setFilters((current) => ({ ...current, search })),
    chooseFilter: (filter: DateFilter) => setFilters((current) => ({ ...current, filter })),
    clearFilters: () => setFilters(NO_SHARED_FILTERS),
    pickerOpen,
    openPicker: () => setPickerOpen(true),
    closePicker: () => setPickerOpen(false),
    applyRange: (start: Date, end: Date) => {
      setFilters((current) => ({
        ...current,
        filter: "custom",
        customStart: start,
        customEnd: end,
      }));
      setPickerOpen(false);
    },
  };
}
