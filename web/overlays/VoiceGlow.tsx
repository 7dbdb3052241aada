// The voice glow: a soft, breathing glow rising from the window's bottom edge while the user
// dictates. It has no text and takes no input; its styles animate it.
import "./voice-glow.css";

export default function VoiceGlow() {
  return (
    <div className="voiceglow-root" aria-hidden="true">
      <div className="voiceglow-layer voiceglow-layer-1" />
      <div className="voiceglow-layer voiceglow-layer-2" />
      <div className="voiceglow-core" />
    </div>
  );
}
