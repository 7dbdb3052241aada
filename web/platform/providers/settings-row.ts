// The signed-in user's "user_settings" row, as the theme and language providers use it: one text
// column read at a time, and writes that insert or update the row on "user_id".
import { serviceClient } from "../service/client";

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
  await serviceClient
    .from("user_settings")
    .upsert(
      { user_id: userId, [column]: value, updated_at: new Date().toISOString() },
      { onConflict: "user_id" },
    );
}
