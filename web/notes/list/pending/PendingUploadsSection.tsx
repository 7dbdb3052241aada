// The "Pending Uploads" section of the notes list: one row per recording waiting on this device,
// uploaded again by a click, shown in the file manager, or deleted. Only the heading is
// translated; the row texts show as written in every language.
import { FolderOpen, LoaderCircle, TriangleAlert, Trash2, Upload } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  isEmptyRecordingError,
  type PendingRecording,
} from "../../../recording/pending-recordings";
import { formatDuration, formatFileSize, formatNoteTime } from "../note-format";
import { usePendingUploadsInFlight } from "./in-flight";
import { discardPendingUpload, retryPendingUpload, revealPendingUpload } from "./pending-upload";

export interface PendingUploadsSectionProps {
  /** The rows to show, in order: the feed's `visiblePendingRows`. */
  rows: readonly PendingRecording[];
  /** Reads the rows again after every action: the feed's `reloadPendingRows`. */
  onRowsChanged: () => void;
}

/** The row's title for its state; `progress` is the running upload's fraction, if any. */
export function pendingRowTitle(row: PendingRecording, progress: number | undefined): string {
  if (row.status === "failed") {
    return isEmptyRecordingError(row.rawError ?? row.error)
      ? "Empty recording — nothing to upload"
      : "Upload failed — click to retry";
  }
  if (progress === undefined) return "Recording — click to upload";
  return progress > 0 && progress < 1 ? `Uploading… ${Math.round(progress * 100)}%` : "Uploading…";
}

function RowButton({
  label,
  onClick,
  children,
}: {
  label: string;
  onClick: () => void;
  children: ReactNode;
}) {
  const click = (event: MouseEvent) => {
    event.stopPropagation();
    onClick();
  };
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      className="rounded-lg p-1.5 text-foreground-secondary hover:bg-background-secondary"
      onClick={click}
    >
      {children}
    </button>
  );
}

function PendingRow({
  row,
  progress,
  onRowsChanged,
}: {
  row: PendingRecording;
  progress: number | undefined;
  onRowsChanged: () => void;
}) {
  const { t } = useTranslation();
  const uploading = progress !== undefined;
  const failed = row.status === "failed";
  const empty = failed && isEmptyRecordingError(row.rawError ?? row.error);
  const retry = () => void retryPendingUpload(row).then(onRowsChanged);
  const details = [
    formatNoteTime(row.createdAt, new Date()),
    formatDuration(row.durationSec),
    formatFileSize(row.fileSize),
  ].filter(Boolean);
  const icon = uploading ? (
    <LoaderCircle size={18} className="animate-spin text-foreground-secondary" aria-hidden="true" />
  ) : failed ? (
    <TriangleAlert size={18} className="text-error" aria-hidden="true" />
  ) : (
    <Upload size={18} className="text-foreground-secondary" aria-hidden="true" />
  );

  return (
    <li
      data-testid="pending-upload-row"
      aria-busy={uploading}
      className="flex items-start gap-3 rounded-xl px-3 py-2.5 hover:bg-background-secondary"
      onClick={uploading || empty ? undefined : retry}
    >
      <span className="mt-0.5 shrink-0">{icon}</span>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate text-sm font-medium">{pendingRowTitle(row, progress)}</span>
          <span
            className={`rounded-full px-2 py-0.5 text-xs ${failed ? "bg-error-bg text-error" : "bg-background-secondary text-foreground-secondary"}`}
          >
            {failed ? "Failed" : "Local"}
          </span>
        </div>
        {failed && row.error && <p className="truncate text-xs text-error">{t(row.error)}</p>}
        {failed && row.rawError && (
          <details className="text-xs" onClick={(event) => event.stopPropagation()}>
            <summary className="cursor-pointer text-foreground-secondary">Details</summary>
            <p className="break-words whitespace-pre-wrap">{row.rawError}</p>
          </details>
        )}
        <p className="text-xs text-foreground-secondary">{details.join(" · ")}</p>
      </div>
      {!uploading && (
        <div className="flex shrink-0 items-center gap-1">
          {!empty && (
            <RowButton label="Upload now" onClick={retry}>
              <Upload size={16} aria-hidden="true" />
            </RowButton>
          )}
          <RowButton
            label="Show in Finder"
            onClick={() => void revealPendingUpload(row).then(onRowsChanged)}
          >
            <FolderOpen size={16} aria-hidden="true" />
          </RowButton>
          <RowButton
            label="Delete recording"
            onClick={() => {
              discardPendingUpload(row);
              onRowsChanged();
            }}
          >
            <Trash2 size={16} aria-hidden="true" />
          </RowButton>
        </div>
      )}
    </li>
  );
}

/** Renders nothing without rows. */
export function PendingUploadsSection({ rows, onRowsChanged }: PendingUploadsSectionProps) {
  const { t } = useTranslation();
  const inFlight = usePendingUploadsInFlight();
  if (rows.length === 0) return null;
  return (
    <section aria-labelledby="pending-uploads-heading" className="flex flex-col gap-1">
      <h2
        id="pending-uploads-heading"
        className="px-3 text-xs font-semibold tracking-wide text-foreground-secondary uppercase"
      >
        {t("Pending Uploads")}
      </h2>
      <ul className="flex flex-col">
        {rows.map((row) => (
          <PendingRow
            key={row.id}
            row={row}
            progress={inFlight.get(row.id)}
            onRowsChanged={onRowsChanged}
          />
        ))}
      </ul>
    </section>
  );
}
