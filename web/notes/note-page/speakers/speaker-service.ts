// The hosted side of speaker names: the note's labels, the voice profile learnt for a name, and
// the user's voice profiles.
import { serviceClient } from "../../../platform/service/client";
import { SERVICE_PUBLIC_KEY, SERVICE_URL } from "../../../platform/service/settings";
import type { SpeakerLabels } from "./speaker-model";

const SPEAKERS_URL = `${SERVICE_URL}/functions/v1/speakers`;

/** A voice profile as "speakers" lists it. */
export interface VoiceProfile {
  id: string;
  display_name: string;
  match_count?: number | null;
}

/** Stores the note's speaker labels; answers whether the service took them. */
export async function writeSpeakerLabels(noteId: string, labels: SpeakerLabels): Promise<boolean> {
  const { error } = await serviceClient
    .from("notes")
    .update({ speaker_labels: labels })
    .eq("id", noteId)
    .select("id")
    .then(
      (answer) => ({ error: answer.error ?? (answer.data?.length ? null : "no row") }),
      (failure: unknown) => ({ error: failure }),
    );
  return !error;
}

/** Asks the service to learn the speaker's voice under the name; failures are only logged. */
export function enrollVoiceProfile(noteId: string, rawLabel: string, displayName: string): void {
  serviceClient.functions
    .invoke("speakers", {
      body: { action: "label", note_id: noteId, raw_label: rawLabel, display_name: displayName },
    })
    .then(
      ({ error }) => {
        if (error) console.warn("[enrollVoiceProfile] speakers function error:", error);
      },
      (error: unknown) => console.warn("[enrollVoiceProfile] speakers function failed:", error),
    );
}

/** The user's voice profiles with a name, as the service orders them; none on any failure. */
export async function listVoiceProfiles(): Promise<VoiceProfile[]> {
  try {
    const { data } = await serviceClient.auth.getSession();
    const token = data.session?.access_token;
    if (!token) return [];
    const response = await fetch(SPEAKERS_URL, {
      method: "GET",
      headers: { Authorization: `Bearer ${token}`, apikey: SERVICE_PUBLIC_KEY },
    });
    if (!response.ok) return [];
    const profiles: unknown = await response.json();
    if (!Array.isArray(profiles)) return [];
    return profiles.filter(
      (profile): profile is VoiceProfile =>
        typeof profile === "object" &&
        profile !== null &&
        String((profile as VoiceProfile).display_name ?? "").trim() !== "",
    );
  } catch {
    return [];
  }
}
