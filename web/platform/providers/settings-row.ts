// The signed-in user's "user_settings" row: one text column read at a time for the theme and
// language providers, and the one writer every page uses: an upsert on "user_id" of only the
// changed columns and "updated_at" (a missing row is created with the table's defaults).
import { serviceClient } from "../service/client";

export type SettingsColumns = Record<string, string | number | boolean | null>;

export interface SettingsWriteResult {
  error: { message: string; code?: string } | null;
}

export async function writeSettingsRow(
  userId: string,
  columns: SettingsColumns,
): Promise<SettingsWriteResult> {
  const { error } = await serviceClient
    .from("user_settings")
    .upsert(
      { ...columns, user_id: userId, updated_at: new Date().toISOString() },
      { onConflict: "user_id" },
    );
  return { error: error ?? null };
}

export type SharedSettingColumn = "theme_mode" | "system_language";

/** The column's value, or null when there is no row, no value, or the read failed. */
export async function readSettingColumn(
  userId: string,
  column: SharedSettingColumn,
): Promise<string | null> {
  const { data, error } = await serviceClient
    .from("user_settings")
    .select(column)
    .eq("user_id", userId)
    .maybeSingle<Record<SharedSettingColumn, unknown>>();
  if (error || !data) return null;
  const value = data[column];
  return typeof value === "string" ? value : null;
}

/** Stores the column and the time of the change; a failure leaves the local choice standing. */
export async function writeSettingColumn(
  userId: string,
  column: SharedSettingColumn,
  value: string,
): Promise<void> {
  await writeSettingsRow(userId, { [column]: value });
}
