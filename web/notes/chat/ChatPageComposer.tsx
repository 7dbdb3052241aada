// The chat page's composer, shared by the conversation view and the start view: the model picker,
// the context picker and the input row.
import { SendButton } from "./ChatComposer";
import { ChatContextPicker } from "./ChatContextPicker";
import { ModelPicker } from "./ModelPicker";
import type { ChatPageState } from "./use-chat-page";

export function ChatComposerBlock({
  page,
  placeholder,
}: {
  page: ChatPageState;
  placeholder: string;
}) {
  const canSend = page.input.trim() !== "" && !page.busy;
  return (
    <div className="flex flex-col gap-2">
      <ModelPicker
        compact
        className="self-end"
        value={page.chosenModel}
        onChange={page.setChosenModel}
        disabled={page.busy}
      />
      <ChatContextPicker
        selectedNotes={page.contextNotes}
        onNotesChange={page.chooseNotes}
        selectedLabel={page.contextLabel}
        onLabelChange={page.chooseLabel}
        disabled={page.busy}
        userId={page.userId}
        collapsed={page.pickerCollapsed}
        onCollapseChange={page.setCollapsed}
        dialogView={page.contextDialogView}
        onDialogViewChange={page.setContextDialogView}
      />
      <div className="flex items-end gap-2 rounded-2xl border border-border bg-card px-3 py-2">
        <textarea
          rows={1}
          value={page.input}
          placeholder={placeholder}
          aria-label={placeholder}
          disabled={page.busy}
          className="field-sizing-content max-h-32 min-h-6 flex-1 resize-none bg-transparent py-1 text-sm outline-none"
          onChange={(event) => page.setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
              event.preventDefault();
              page.send();
            }
          }}
        />
        <SendButton large enabled={canSend} onClick={page.send} />
      </div>
    </div>
  );
}
