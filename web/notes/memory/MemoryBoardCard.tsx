// One board of the memory library: its heading, its first items and how many more it holds.
// Protected items of the "secrets" board reveal their value in place, once.
import { Hash, Inbox, LoaderCircle, Lock } from "lucide-react";
import { useRef, useState } from "react";
import { memoryApi } from "./memory-api";
import { isProtected, type MemoryBoard, type MemoryBoardItem } from "./memory-types";

export const BOARD_ITEM_LIMIT = 6;
export const SECRETS_BOARD = "secrets";

function BoardIcon({ kind }: { kind: string }) {
  if (kind === SECRETS_BOARD) {
    return (
      <Lock
        size={16}
        className="shrink-0"
        style={{ color: "var(--velka-category-orange)" }}
        aria-hidden="true"
      />
    );
  }
  if (kind === "topic")
    return <Hash size={16} className="shrink-0 text-accent" aria-hidden="true" />;
  return <Inbox size={16} className="shrink-0 text-foreground-tertiary" aria-hidden="true" />;
}

const Bullet = () => (
  <span className="mt-px shrink-0 text-[8px] leading-5 text-foreground-tertiary" aria-hidden="true">
    ●
  </span>
);

const ROW_CLASS =
  "flex w-full items-start gap-2 rounded-lg px-1.5 py-1 text-left text-sm text-foreground";

function MemoryRow({ item, onOpen }: { item: MemoryBoardItem; onOpen: (id: string) => void }) {
  return (
    <li>
      <button
        type="button"
        className={`${ROW_CLASS} hover:bg-background-secondary`}
        onClick={() => onOpen(item.id)}
      >
        <Bullet />
        <span className="line-clamp-3 min-w-0">{item.searchable_text}</span>
      </button>
    </li>
  );
}

type Reveal = { state: "hidden" | "revealing" } | { state: "answered"; value: string };

/** A protected item revealed in place: one request per row, whose outcome stays on the row. The
 *  value lives in this row alone. */
function RevealRow({ item }: { item: MemoryBoardItem }) {
  const [reveal, setReveal] = useState<Reveal>({ state: "hidden" });
  const asked = useRef(false);

  const onReveal = async () => {
    if (asked.current) return;
    asked.current = true;
    setReveal({ state: "revealing" });
    let value = "";
    try {
      const answer = await memoryApi.reveal(item.id);
      if (!answer?.error && typeof answer?.value === "string") value = answer.value;
    } catch {
      // A failed reveal shows the plain text.
    }
    setReveal({ state: "answered", value });
  };

  const text =
    reveal.state !== "answered"
      ? `${item.searchable_text} ••••`
      : reveal.value
        ? `${item.searchable_text}: ${reveal.value}`
        : item.searchable_text;
  return (
    <li>
      <button
        type="button"
        className={`${ROW_CLASS} ${reveal.state === "hidden" ? "hover:bg-background-secondary" : "cursor-default"}`}
        aria-busy={reveal.state === "revealing"}
        onClick={onReveal}
      >
        <Bullet />
        <span className="min-w-0 break-words">{text}</span>
        {reveal.state === "revealing" ? (
          <LoaderCircle
            size={14}
            className="mt-0.5 shrink-0 animate-spin text-foreground-tertiary"
            aria-hidden="true"
          />
        ) : null}
      </button>
    </li>
  );
}

export function MemoryBoardCard({
  board,
  onOpen,
}: {
  board: MemoryBoard;
  /** Opens the drawer for a memory. */
  onOpen: (memoryId: string) => void;
}) {
  const shown = board.items.slice(0, BOARD_ITEM_LIMIT);
  const more = board.total - shown.length;
  const secrets = board.kind === SECRETS_BOARD;
  return (
    <section
      data-board={board.key}
      className="mb-4 break-inside-avoid rounded-2xl border border-border bg-card p-4 shadow-sm"
    >
      <header className="flex items-start gap-2">
        <span className="mt-0.5">
          <BoardIcon kind={board.kind} />
        </span>
        <h2 className="min-w-0 flex-1 text-sm font-semibold break-words text-foreground">
          {board.title}
        </h2>
        <span className="shrink-0 rounded-full bg-background-secondary px-2 py-0.5 text-xs text-foreground-secondary">
          {board.total}
        </span>
      </header>
      <hr className="my-3 border-border-light" />
      <ul className="flex flex-col gap-0.5">
        {shown.map((item) =>
          secrets && isProtected(item) ? (
            <RevealRow key={item.id} item={item} />
          ) : (
            <MemoryRow key={item.id} item={item} onOpen={onOpen} />
          ),
        )}
      </ul>
      {more > 0 ? (
        <p className="mt-2 px-1.5 text-xs text-foreground-tertiary">{`+ ${more} more`}</p>
      ) : null}
    </section>
  );
}
