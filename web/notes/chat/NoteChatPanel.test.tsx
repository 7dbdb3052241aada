// The note chat's bar, composer and drawer over a hand-made chat state: what opens and sends,
// the composer's alignment and the buttons' enablement.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { NoteChatBar } from "./NoteChatBar";
import { NoteChatPanel } from "./NoteChatPanel";
import type { NoteChat, NoteChatMessage } from "./use-note-chat";

vi.mock("./llm-models", () => ({
  AUTO_MODEL_ID: "auto",
  llmModelsService: async () => [],
}));

function fakeChat(overrides: Partial<NoteChat> = {}): NoteChat {
  return {
    messages: [],
    input: "",
    setInput: vi.fn(),
    sending: false,
    loadingHistory: false,
    selectedModelId: undefined,
    setSelectedModelId: vi.fn(),
    copiedId: undefined,
    send: vi.fn(async () => true),
    retry: vi.fn(async () => true),
    startNew: vi.fn(),
    copyMessage: vi.fn(async () => undefined),
    inputRef: () => undefined,
    endRef: () => undefined,
    resizeInput: vi.fn(),
    focusInput: vi.fn(),
    ...overrides,
  };
}

/** The bar with a real input state. */
function Bar({ chat, onOpen }: { chat: NoteChat; onOpen: () => void }) {
  const [input, setInput] = useState("");
  return <NoteChatBar ask={{ ...chat, input, setInput }} onOpen={onOpen} />;
}

describe("NoteChatBar", () => {
  it("Enter in an empty bar only opens the drawer; with text it opens and sends", async () => {
    const chat = fakeChat();
    const onOpen = vi.fn();
    render(<Bar chat={chat} onOpen={onOpen} />);
    const box = screen.getByRole("textbox");
    await userEvent.type(box, "{Enter}");
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(chat.send).not.toHaveBeenCalled();
    await userEvent.type(box, "line one{Shift>}{Enter}{/Shift}two");
    expect(box).toHaveValue("line one\ntwo");
    await userEvent.type(box, "{Enter}");
    expect(onOpen).toHaveBeenCalledTimes(2);
    expect(chat.send).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["blanks only", "   ", false, "center"],
    ["60 characters", "x".repeat(60), true, "center"],
    ["61 characters", "x".repeat(61), true, "bottom"],
    ["a line break", "a\nb", true, "bottom"],
  ])("with %s: send enabled %s, aligned %s", (_case, input, enabled, align) => {
    const { container } = render(<NoteChatBar ask={fakeChat({ input })} onOpen={vi.fn()} />);
    expect(screen.getByRole("button", { name: "Send" })).toHaveProperty("disabled", !enabled);
    expect(container.querySelector("[data-align]")).toHaveAttribute("data-align", align);
  });
});

describe("NoteChatPanel", () => {
  const answer = (
    status: NoteChatMessage["status"],
    content = "An **answer**",
  ): NoteChatMessage => ({
    id: "a1",
    role: "assistant",
    content,
    status,
  });

  it("offers the suggestions in the start view and sends the one pressed", async () => {
    const chat = fakeChat();
    render(<NoteChatPanel open onClose={vi.fn()} ask={chat} onOpen={vi.fn()} />);
    await userEvent.click(
      await screen.findByRole("button", { name: "What action items came up?" }),
    );
    expect(chat.send).toHaveBeenCalledWith("What action items came up?");
    expect(screen.getByRole("button", { name: "New conversation" })).toBeDisabled();
  });

  it.each<[string, NoteChatMessage[], { copy: boolean; typing: boolean; failure: boolean }]>([
    ["a complete answer", [answer("complete")], { copy: true, typing: false, failure: false }],
    [
      "a failed answer, its text kept, with the failure and Retry",
      [answer("error")],
      { copy: false, typing: false, failure: true },
    ],
    [
      "a blank streaming answer, hidden behind the typing mark",
      [answer("streaming", "")],
      { copy: false, typing: false, failure: false },
    ],
  ])("%s", (_case, messages, shown) => {
    render(<NoteChatPanel open onClose={vi.fn()} ask={fakeChat({ messages })} onOpen={vi.fn()} />);
    expect({
      copy: screen.queryByRole("button", { name: "Copy" }) !== null,
      typing: screen.queryByTestId("typing-mark") !== null,
      failure: screen.queryByText("Couldn't generate a response.") !== null,
    }).toEqual(shown);
  });

  it("shows a failed blank answer as its failure alone, and Retry asks again", async () => {
    const chat = fakeChat({ messages: [answer("error", "")] });
    render(<NoteChatPanel open onClose={vi.fn()} ask={chat} onOpen={vi.fn()} />);
    const failed = document.querySelector<HTMLElement>('[data-role="assistant"]')!;
    expect(failed.querySelector(".bg-background-secondary")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(chat.retry).toHaveBeenCalledWith("a1");
  });

  it("shows the typing mark while sending before the answer begins, and New conversation off", () => {
    const messages: NoteChatMessage[] = [
      { id: "q", role: "user", content: "Hi", status: "complete" },
    ];
    render(
      <NoteChatPanel
        open
        onClose={vi.fn()}
        ask={fakeChat({ messages, sending: true })}
        onOpen={vi.fn()}
      />,
    );
    expect(screen.getByTestId("typing-mark")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "New conversation" })).toBeDisabled();
  });

  it("closes on Escape and on a click beside the drawer, and leaves the screen after closing", async () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <NoteChatPanel open onClose={onClose} ask={fakeChat()} onOpen={vi.fn()} />,
    );
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
    await userEvent.click(screen.getByRole("dialog"));
    expect(onClose).toHaveBeenCalledTimes(2);
    rerender(<NoteChatPanel open={false} onClose={onClose} ask={fakeChat()} onOpen={vi.fn()} />);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
