import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The glow shown while dictating. */
export default function VoiceGlow() {
  return <OverlayPlaceholder page="Voice glow" />;
}
