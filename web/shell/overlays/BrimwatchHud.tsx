import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The assistant bar. */
export default function BrimwatchHud() {
  return <OverlayPlaceholder page="Assistant bar" />;
}
