import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The meeting reminder toast. */
export default function MeetingToast() {
  return <OverlayPlaceholder page="Meeting toast" />;
}
