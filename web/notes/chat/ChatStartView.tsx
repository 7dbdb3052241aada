// What the chat page shows when no conversation is open: the greeting, the composer in the middle
// and quick starts (suggested questions, recent notes, labels with notes).
import { Check, FileText, PanelLeft } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useTheme } from "../../platform/providers/ThemeProvider";
import { Logo } from "../../platform/ui/Logo";
import { labelColorVar, labelTint } from "../labels/palette";
import type { ChatContextNote } from "./chat-records";
import { ChatComposerBlock } from "./ChatPageComposer";
import type { ChatPageState } from "./use-chat-page";

export const START_SUGGESTIONS = ["Summarize my latest notes", "What action items do I have?"];

export function ChatStartView({ page }: { page: ChatPageState }) {
  const { t } = useTranslation();
  const { colorScheme } = useTheme();
  const { recent, labels } = page.startSuggestions;
  const chosen = (note: ChatContextNote) => page.contextNotes.some((item) => item.id === note.id);
  return (
    <div className="relative flex min-h-full flex-col items-center justify-center gap-5 px-4 py-10">
      {page.chats.length > 0 && (
        <button
          type="button"
          title={t("Chat history")}
          aria-label={t("Chat history")}
          className="absolute top-3 left-3 rounded-lg p-1.5 hover:bg-background-secondary"
          onClick={() => page.setDrawerOpen(true)}
        >
          <PanelLeft size={18} aria-hidden="true" />
        </button>
      )}
      <Logo
        lockup="mark"
        scheme="secondary"
        variant={colorScheme === "dark" ? "dark" : "light"}
        height={64}
      />
      <div className="text-center">
        <h1 className="text-2xl font-semibold">{t("How can I help you?")}</h1>
        <p className="mt-1 text-sm text-foreground-secondary">
          {t("Ask your memory library — answers cite the recordings they came from.")}
        </p>
      </div>
      <div className="w-full max-w-[32rem]">
        <ChatComposerBlock page={page} placeholder={t("Ask Velka anything about your notes...")} />
      </div>
      <div className="flex max-w-[32rem] flex-wrap justify-center gap-2">
        {START_SUGGESTIONS.map((question) => (
          <button
            key={question}
            type="button"
            className="rounded-full border border-border px-3 py-1.5 text-sm hover:bg-background-secondary"
            onClick={() => page.setInput(t(question))}
          >
            {t(question)}
          </button>
        ))}
      </div>
      {recent.length > 0 && (
        <section className="flex max-w-[32rem] flex-col items-center gap-2">
          <h2 className="text-[11px] tracking-wide text-foreground-tertiary uppercase">
            Or add a recent note as context
          </h2>
          <div className="flex flex-wrap justify-center gap-2">
            {recent.map((note) => (
              <button
                key={note.id}
                type="button"
                title={note.title || t("Untitled")}
                aria-pressed={chosen(note)}
                className={
                  chosen(note)
                    ? "inline-flex max-w-[220px] items-center gap-1.5 rounded-full bg-foreground px-3 py-1 text-xs text-background"
                    : "inline-flex max-w-[220px] items-center gap-1.5 rounded-full border border-border px-3 py-1 text-xs"
                }
                onClick={() =>
                  page.chooseNotes(
                    chosen(note)
                      ? page.contextNotes.filter((item) => item.id !== note.id)
                      : [...page.contextNotes, { id: note.id, title: note.title }],
                  )
                }
              >
                {chosen(note) ? (
                  <Check size={12} aria-hidden="true" />
                ) : (
                  <FileText size={12} aria-hidden="true" />
                )}
                <span className="truncate">{note.title || t("Untitled")}</span>
              </button>
            ))}
          </div>
        </section>
      )}
      {labels.length > 0 && (
        <section className="flex max-w-[32rem] flex-col items-center gap-2">
          <h2 className="text-[11px] tracking-wide text-foreground-tertiary uppercase">
            Or chat with a label
          </h2>
          <div className="flex flex-wrap justify-center gap-2">
            {labels.map((label) => {
              const active = page.contextLabel?.id === label.id;
              return (
                <button
                  key={label.id}
                  type="button"
                  title={label.name}
                  aria-pressed={active}
                  className="inline-flex max-w-[220px] items-center gap-1.5 rounded-full border border-border px-3 py-1 text-xs"
                  style={
                    active
                      ? {
                          background: labelTint(label.color, 10),
                          color: labelColorVar(label.color),
                        }
                      : undefined
                  }
                  onClick={() => page.chooseLabel(active ? undefined : label)}
                >
                  <span
                    className="size-2 shrink-0 rounded-full"
                    style={{ backgroundColor: labelColorVar(label.color) }}
                  />
                  <span className="truncate">{label.name}</span>
                  <span>{label.noteCount}</span>
                </button>
              );
            })}
          </div>
        </section>
      )}
    </div>
  );
}
