// The overlay's view of the take's markers: newest first, each with the label it shows.
import type { RecordingMarker } from "../marker-save";

export interface MarkerChipItem {
  id: string;
  type: RecordingMarker["type"];
  timestampSec: number;
  color: string | null;
  /** An English key when the marker has no label of its own. */
  label: string;
  /** Whether `label` is the marker's own text (shown unchanged) or a key to translate. */
  ownLabel: boolean;
  imageUrl: string | null;
  context: string | null;
  summary: string | null;
  summaryState: NonNullable<RecordingMarker["summaryState"]> | "idle";
}

export function markerChipItems(markers: readonly RecordingMarker[]): MarkerChipItem[] {
  return markers
    .map((marker): MarkerChipItem => ({
      id: marker.id,
      type: marker.type,
      timestampSec: marker.timestampSec,
      color: marker.color,
      label: marker.label || (marker.type === "image" ? "Photo" : "Highlight"),
      ownLabel: !!marker.label,
      imageUrl: marker.imagePreviewUrl,
      context: marker.context ?? null,
      summary: marker.summary ?? null,
      summaryState: marker.summaryState ?? "idle",
    }))
    .reverse();
}
