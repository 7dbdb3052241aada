import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The floating pill that shows a running recording. */
export default function RecordingIndicator() {
  return <OverlayPlaceholder page="Recording indicator" />;
}
