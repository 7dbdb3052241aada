// The voice profiles the hosted service learned for the user: read, marked as the user's own,
// renamed and removed (never deleted, never created here).
import type { TFunction } from "i18next";
import { serviceClient } from "../../platform/service/client";
import type { ServiceError } from "../shared/service-error";

export interface SpeakerProfile {
  id: string;
  display_name: string;
  is_active: boolean;
  is_primary: boolean;
  match_count: number | null;
  created_at: string;
  updated_at: string;
}

const SPEAKER_COLUMNS =
  "id, display_name, is_active, is_primary, match_count, created_at, updated_at";

type Outcome = { error: ServiceError | null };

/** Up to two upper-case initials of the name's first two words; "·" when there are none. */
export function speakerInitials(name: string): string {
  const initials = name
    .split(" ")
    .filter((piece) => piece !== "")
    .slice(0, 2)
    .map((piece) => [...piece][0])
    .join("")
    .toUpperCase();
  return initials === "" ? "·" : initials;
}

/** The line under a profile's name. */
export function describeSpeakerProfile(
  profile: Pick<SpeakerProfile, "is_primary" | "match_count">,
  t: TFunction,
): string {
  if (profile.is_primary) return t("This is you");
  const count = profile.match_count ?? 0;
  if (count === 0) return t("Recognised voice");
  if (count === 1) return t("Recognised in 1 recording");
  return t("Recognised in {{count}} recordings", { count });
}

/** The active, named profiles: the user's own first, then the most recognised, then by name. */
export async function listSpeakerProfiles(): Promise<{
  profiles: SpeakerProfile[];
  error: ServiceError | null;
}> {
  const { data, error } = await serviceClient
    .from("speaker_profiles")
    .select(SPEAKER_COLUMNS)
    .eq("is_active", true)
    .not("display_name", "is", null)
    .neq("display_name", "")
    .order("is_primary", { ascending: false })
    .order("match_count", { ascending: false })
    .order("display_name", { ascending: true });
  const profiles = ((data as SpeakerProfile[] | null) ?? []).filter(
    (profile) => profile.display_name.trim() !== "",
  );
  return { profiles, error };
}

const profiles = () => serviceClient.from("speaker_profiles");

/** Clears the mark of every marked profile but `id`. */
export async function unmarkOtherProfiles(id: string): Promise<Outcome> {
  const { error } = await profiles()
    .update({ is_primary: false })
    .eq("is_primary", true)
    .neq("id", id);
  return { error };
}

export async function setProfileMark(id: string, isPrimary: boolean): Promise<Outcome> {
  const { error } = await profiles().update({ is_primary: isPrimary }).eq("id", id);
  return { error };
}

export async function removeSpeakerProfile(id: string): Promise<Outcome> {
  const { error } = await profiles().update({ is_active: false, is_primary: false }).eq("id", id);
  return { error };
}

export async function renameSpeakerProfile(id: string, name: string): Promise<Outcome> {
  const { error } = await profiles().update({ display_name: name }).eq("id", id);
  return { error };
}
