// Speaker names of a transcript: display names from the note's speaker labels, the names in use,
// the labels after a naming, and the sample clips that help recognise a voice.

/** An utterance of the structured transcript, as the speaker features read it. */
export interface SpeakerUtterance {
  speaker?: string | null;
  text: string;
  start: number;
  end: number;
}

/** The note's `speaker_labels`: a name per raw label, or per raw label + "__" + utterance index. */
export type SpeakerLabels = Record<string, string>;

export const CLIPS_PER_SPEAKER = 3;

/** The shown names in order of first appearance, each once. */
export function speakerNamesInUse(
  utterances: readonly SpeakerUtterance[] | null | undefined,
  displayName: (speaker: string, index: number) => string,
): string[] {
  const names = new Set<string>();
  (utterances ?? []).forEach((utterance, index) => {
    names.add(displayName(utterance.speaker ?? "", index));
  });
  return [...names];
}

/** The labels after naming: every utterance of the speaker (its single names dropped) or the one
 *  utterance at `index`. */
export function applySpeakerName(
  labels: SpeakerLabels,
  speaker: string,
  index: number,
  name: string,
  applyToAll: boolean,
): SpeakerLabels {
  if (!applyToAll) return { ...labels, [`${speaker}__${index}`]: name };
  const next = Object.fromEntries(
    Object.entries(labels).filter(([key]) => !key.startsWith(`${speaker}__`)),
  );
  next[speaker] = name;
  return next;
}

/** A passage of a speaker that can be played. */
export interface SpeakerClip {
  /** The utterance's index as text. */
  id: string;
  index: number;
  start: number;
  end: number;
  text: string;
}

export interface SpeakerGroup {
  key: string;
  firstIndex: number;
  clips: SpeakerClip[];
}

/** Each speaker once, in order of first appearance, with its three longest passages in time
 *  order; utterances without a speaker are ignored and a speaker without text gets no group. */
export function pickSpeakerClips(
  utterances: readonly SpeakerUtterance[] | null | undefined,
): SpeakerGroup[] {
  const groups = new Map<string, SpeakerGroup>();
  (utterances ?? []).forEach((utterance, index) => {
    const key = (utterance.speaker ?? "").trim();
    if (!key) return;
    const group = groups.get(key) ?? { key, firstIndex: index, clips: [] };
    groups.set(key, group);
    const text = (utterance.text ?? "").trim();
    if (text) {
      group.clips.push({
        id: String(index),
        index,
        start: utterance.start,
        end: utterance.end,
        text,
      });
    }
  });
  return [...groups.values()]
    .filter((group) => group.clips.length > 0)
    .map((group) => ({
      ...group,
      clips: [...group.clips]
        .sort((a, b) => b.text.length - a.text.length)
        .slice(0, CLIPS_PER_SPEAKER)
        .sort((a, b) => a.start - b.start),
    }));
}

/** Minutes (not wrapping at 60) and seconds, each at least two digits: 75.9 reads "01:15". */
export function formatClipTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${pad(Math.floor(whole / 60))}:${pad(whole % 60)}`;
}
