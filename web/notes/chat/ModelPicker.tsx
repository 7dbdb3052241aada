// The model picker: a button naming the chosen model that opens a list of the models of one use
// case, headed by "Auto". It only shows and reports an id; storing it is the caller's business.
import { Check, ChevronDown, Sparkles } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { joinClassNames } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";
import { useBodyScrollLock } from "./body-scroll-lock";
import { AUTO_MODEL_ID, llmModelsService, type LlmModel, type LlmUseCase } from "./llm-models";

export interface ModelPickerProps {
  value?: string | null;
  onChange: (id: string) => void;
  useCase?: LlmUseCase;
  disabled?: boolean;
  compact?: boolean;
  className?: string;
}

export function ModelPicker({
  value,
  onChange,
  useCase = "chat",
  disabled = false,
  compact = false,
  className,
}: ModelPickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [loaded, setLoaded] = useState<{ useCase: LlmUseCase; models: LlmModel[] }>();
  useBodyScrollLock(open);

  useEffect(() => {
    let current = true;
    void llmModelsService(useCase).then((models) => {
      if (current) setLoaded({ useCase, models });
    });
    return () => {
      current = false;
    };
  }, [useCase]);

  const auto: LlmModel = {
    id: AUTO_MODEL_ID,
    label: t("Auto"),
    provider: "",
    use_cases: [useCase],
    description: t("We choose the best model for the task."),
  };
  const entries = [auto, ...(loaded?.useCase === useCase ? loaded.models : [])];
  const chosen = entries.find((entry) => entry.id === value) ?? auto;
  const iconSize = compact ? 12 : 14;

  const pick = (id: string) => {
    onChange(id);
    setOpen(false);
  };

  return (
    <div className={joinClassNames("inline-flex", className)}>
      <button
        type="button"
        disabled={disabled}
        data-testid="model-picker"
        className={joinClassNames(
          "inline-flex items-center gap-1.5 text-foreground-secondary hover:text-foreground disabled:opacity-45",
          compact
            ? "rounded-full bg-background-secondary px-2.5 py-1 text-xs"
            : "rounded-lg border border-border px-3 py-1.5 text-sm",
        )}
        onClick={() => setOpen(true)}
      >
        <Sparkles size={iconSize} aria-hidden="true" />
        <span className="max-w-[140px] truncate">{chosen.label || t("Loading…")}</span>
        <ChevronDown size={iconSize} aria-hidden="true" />
      </button>
      {open && (
        <Dialog
          title={t("Choose Model")}
          onBackdrop={() => setOpen(false)}
          onClose={() => setOpen(false)}
          onEscape={() => setOpen(false)}
          className="max-h-[80vh]"
        >
          <ul className="flex flex-col gap-2">
            {entries.map((entry) => {
              const selected = entry.id === chosen.id;
              return (
                <li key={entry.id}>
                  <button
                    type="button"
                    data-model-id={entry.id}
                    aria-pressed={selected}
                    className={joinClassNames(
                      "flex w-full items-start gap-2 rounded-xl border px-3 py-2 text-left hover:bg-background-secondary",
                      selected ? "border-foreground" : "border-border",
                    )}
                    onClick={() => pick(entry.id)}
                  >
                    <span className="min-w-0 flex-1">
                      <span className="flex items-baseline gap-2">
                        <span className="font-semibold">{entry.label}</span>
                        {entry.id !== AUTO_MODEL_ID && (
                          <span className="text-[10px] text-foreground-tertiary uppercase">
                            {entry.provider}
                          </span>
                        )}
                      </span>
                      {entry.description && (
                        <span className="block text-xs text-foreground-secondary">
                          {entry.description}
                        </span>
                      )}
                    </span>
                    {selected && <Check size={16} aria-hidden="true" className="mt-1 shrink-0" />}
                  </button>
                </li>
              );
            })}
          </ul>
        </Dialog>
      )}
    </div>
  );
}
