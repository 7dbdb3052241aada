// The one place a new key's full text is shown: it can be copied, and closing drops it.
import { TriangleAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { SecretOnceDialog } from "../shared/SecretOnceDialog";

export function CreatedKeyDialog({ fullKey, onDone }: { fullKey: string; onDone: () => void }) {
  const { t } = useTranslation();
  return (
    <SecretOnceDialog
      secret={fullKey}
      title={t("Save this key now")}
      icon={<TriangleAlert size={18} className="text-warning" aria-hidden="true" />}
      text={t(
        "This is the only time you'll see the full key. If you lose it, revoke it and create a new one.",
      )}
      fieldLabel={t("API key")}
      doneLabel={t("I've saved it")}
      onDone={onDone}
    />
  );
}
