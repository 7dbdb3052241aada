// The signed-in user's settings row as a page edits it: read once per user (or per opening, for a
// dialog), shown at once when changed, written as an upsert of only the changed columns, and put
// back with an error toast when the write fails.
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import {
  writeSettingsRow,
  type SettingsColumns,
  type SettingsWriteResult,
} from "../../platform/providers/settings-row";
import { useToast } from "../../platform/providers/ToastProvider";
import { serviceClient } from "../../platform/service";
import { useLoadFor } from "../shared/use-load-for";

export const SAVE_FAILED_TEXT = "Couldn't save that change.";

export type StoredRow = Record<string, unknown> | null;

export interface SettingsRow<T extends SettingsColumns> {
  loading: boolean;
  values: T;
  /** Shows the patch at once and writes it; a failed write puts the values back and toasts. */
  save: (patch: Partial<T>) => Promise<boolean>;
  /** Writes the patch and shows it only once stored; the caller shows a failure. */
  write: (patch: Partial<T>) => Promise<SettingsWriteResult>;
}

/** Reads `columns` of the user's row (null: no row, or the read failed) into `values` with
 *  `fromRow`; `active` false skips the read and drops an answer still on its way. */
export function useSettingsRow<T extends SettingsColumns>(
  columns: string,
  fromRow: (row: StoredRow) => T,
  active = true,
): SettingsRow<T> {
  const { t } = useTranslation();
  const toast = useToast();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [loading, setLoading] = useState(true);
  const [values, setValues] = useState<T>(() => fromRow(null));

  useLoadFor(
    active ? userId : null,
    async () => {
      const { data, error } = await serviceClient
        .from("user_settings")
        .select(columns)
        .eq("user_id", userId!)
        .maybeSingle<Record<string, unknown>>();
      return error ? null : data;
    },
    (row) => {
      setValues(fromRow(row));
      setLoading(false);
    },
  );

  const write = useCallback(
    async (patch: Partial<T>): Promise<SettingsWriteResult> => {
      if (!userId) return { error: { message: "Not authenticated" } };
      const result = await writeSettingsRow(userId, patch as SettingsColumns);
      if (!result.error) setValues((shown) => ({ ...shown, ...patch }));
      return result;
    },
    [userId],
  );

  const save = useCallback(
    async (patch: Partial<T>): Promise<boolean> => {
      if (!userId) return false;
      const before = Object.fromEntries(
        Object.keys(patch).map((column) => [column, values[column]]),
      ) as Partial<T>;
      setValues((shown) => ({ ...shown, ...patch }));
      const { error } = await writeSettingsRow(userId, patch as SettingsColumns);
      if (!error) return true;
      console.warn("[settings] save failed:", error.message);
      setValues((shown) => ({ ...shown, ...before }));
      toast.error(t(SAVE_FAILED_TEXT));
      return false;
    },
    [t, toast, userId, values],
  );

  return { loading, values, save, write };
}

/** A stored boolean, or the fallback when it is missing. */
export function storedFlag(row: StoredRow, column: string, fallback: boolean): boolean {
  const value = row?.[column];
  return typeof value === "boolean" ? value : fallback;
}

/** A stored text, or the fallback when it is missing or empty. */
export function storedText(row: StoredRow, column: string, fallback: string): string {
  const value = row?.[column];
  return typeof value === "string" && value !== "" ? value : fallback;
}
