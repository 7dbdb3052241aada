// The Capture tab until the audio and transcript panel takes its place: the status texts of a
// note without a transcript, else the plain transcript.
import { LoaderCircle, TriangleAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { EmptyState, GenerateNotesButton } from "./StatusPanels";
import type { NotePageState } from "./use-note-page";

export function CaptureTab({ page }: { page: NotePageState }) {
  const { t } = useTranslation();
  const { note, status } = page;
  if (!note) return null;
  if (note.transcript) {
    return (
      <p className="px-4 py-4 text-sm leading-relaxed whitespace-pre-wrap" data-testid="transcript">
        {note.transcript}
      </p>
    );
  }
  if (status === "pending") {
    return (
      <EmptyState
        title={t("Ready to generate notes")}
        detail={t("Transcribe this recording to see the transcript here.")}
      >
        <GenerateNotesButton
          processing={page.processing}
          onGenerate={() => void page.generateNotes()}
        />
      </EmptyState>
    );
  }
  if (status === "processing") {
    return (
      <EmptyState
        icon={<LoaderCircle size={32} className="animate-spin" aria-hidden="true" />}
        title={t("Transcribing...")}
        detail={t("This may take a few moments")}
      />
    );
  }
  if (status === "failed") {
    return (
      <EmptyState
        icon={<TriangleAlert size={32} className="text-error" aria-hidden="true" />}
        title={t("Processing failed")}
        detail={t("Something went wrong while processing this note.")}
      />
    );
  }
  return <EmptyState title={t("No transcript")} />;
}
