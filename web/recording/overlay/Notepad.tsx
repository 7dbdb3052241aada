// The overlay's notepad, which is also the drop zone for images: the text of the take, a "Saved"
// badge that shows after each change, and the hint while files are dragged over it.
import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { isTakeRunning, type RecordingPhase } from "../recording-phase";
import { firstImage } from "./image-files";

/** How long the "Saved" badge stays after the last change. */
export const SAVED_BADGE_MS = 1200;

export interface NotepadProps {
  text: string;
  onText: (text: string) => void;
  /** Changes of the text or the phase while a take runs show the badge. */
  phase: RecordingPhase;
  onImage: (image: File) => void;
}

/** During a take, a change of `text` or `phase` shows the badge (unless the text is empty) and
 *  hides it 1200 ms after the last change, whatever that change was. */
function useSavedBadge(text: string, phase: RecordingPhase): boolean {
  const [shown, setShown] = useState(false);
  const [seen, setSeen] = useState({ text, phase });
  /** Counts the changes that restart the timer. */
  const [changes, setChanges] = useState(0);
  if (seen.text !== text || seen.phase !== phase) {
    setSeen({ text, phase });
    if (isTakeRunning(phase)) {
      if (text !== "") setShown(true);
      setChanges((count) => count + 1);
    }
  }
  useEffect(() => {
    if (changes === 0) return;
    const timer = setTimeout(() => setShown(false), SAVED_BADGE_MS);
    return () => clearTimeout(timer);
  }, [changes]);
  return shown;
}

const hasFiles = (event: DragEvent) =>
  Array.from(event.dataTransfer?.types ?? []).includes("Files");

export function Notepad({ text, onText, phase, onImage }: NotepadProps) {
  const { t } = useTranslation();
  const saved = useSavedBadge(text, phase);
  const [hint, setHint] = useState(false);
  const depth = useRef(0);

  /** Kept from the window's own handling and from outer elements. */
  const hold = (event: DragEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div
      data-testid="notepad-area"
      className="relative flex min-h-0 flex-1 flex-col px-5"
      onDragEnter={(event) => {
        hold(event);
        depth.current += 1;
        if (hasFiles(event)) setHint(true);
      }}
      onDragOver={hold}
      onDragLeave={(event) => {
        hold(event);
        depth.current = Math.max(0, depth.current - 1);
        if (depth.current === 0) setHint(false);
      }}
      onDrop={(event) => {
        hold(event);
        depth.current = 0;
        setHint(false);
        const image = firstImage(event.dataTransfer?.files);
        if (image) onImage(image);
      }}
    >
      <div className="flex items-center gap-2 pb-2">
        <h3 className="text-sm font-semibold text-foreground">{t("Notepad")}</h3>
        <span
          aria-hidden={!saved}
          className={joinClassNames(
            "rounded-full bg-success-bg px-2 py-px text-[11px] font-medium text-success transition-opacity duration-200",
            saved ? "opacity-100" : "opacity-0",
          )}
        >
          {saved && t("Saved")}
        </span>
      </div>
      <textarea
        aria-label={t("Notepad")}
        value={text}
        placeholder={t(
          "Write anything — your thoughts stay here for the whole recording. Drag an image, paste a screenshot, or tap Photo / Highlight below.",
        )}
        className="min-h-0 flex-1 resize-none rounded-xl border border-border bg-background p-3 text-sm leading-relaxed text-foreground outline-none placeholder:text-foreground-tertiary focus:border-foreground-tertiary"
        onChange={(event) => onText(event.target.value)}
      />
      {hint && (
        <div
          data-testid="drop-hint"
          className="pointer-events-none absolute inset-x-5 top-8 bottom-0 flex items-center justify-center rounded-xl border-2 border-dashed border-accent bg-background/85 text-sm font-medium text-foreground"
        >
          {t("Drop image to add marker")}
        </div>
      )}
    </div>
  );
}
