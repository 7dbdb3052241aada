import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The countdown toast shown when a meeting ends during a recording. */
export default function AutoStopToast() {
  return <OverlayPlaceholder page="Auto-stop toast" />;
}
