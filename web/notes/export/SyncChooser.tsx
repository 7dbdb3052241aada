// The "Sync to…" chooser: one button per notes-application connection, then "Add another…".
import { Plus } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Dialog } from "../../platform/ui/Dialog";
import {
  notesAppLabel,
  type ExportConnection,
} from "../../account/integrations/notes-export-service";

export interface SyncChooserProps {
  connections: readonly ExportConnection[];
  onChoose: (connection: ExportConnection) => void;
  onAddAnother: () => void;
  onClose: () => void;
}

export function SyncChooser({ connections, onChoose, onAddAnother, onClose }: SyncChooserProps) {
  const { t } = useTranslation();
  const optionClass =
    "flex w-full items-center gap-2 rounded-xl px-3 py-2.5 text-left text-sm hover:bg-background-secondary";
  return (
    <Dialog title={t("Sync to…")} onBackdrop={onClose} onEscape={onClose} className="max-w-[20rem]">
      <ul className="flex flex-col gap-1">
        {connections.map((connection) => (
          <li key={connection.id}>
            <button type="button" className={optionClass} onClick={() => onChoose(connection)}>
              {notesAppLabel(connection.provider)}
            </button>
          </li>
        ))}
        <li>
          <button
            type="button"
            className={`${optionClass} text-foreground-secondary`}
            onClick={onAddAnother}
          >
            <Plus size={16} aria-hidden="true" />
            {t("Add another…")}
          </button>
        </li>
      </ul>
    </Dialog>
  );
}
