// The workspace's one markdown view: a fixed line-by-line subset, no nesting and no HTML; every
// character of the input reaches the screen as text. Links only for http, https and mailto
// targets, opened in the default browser; any other target stays plain text.
import type { MouseEvent, ReactNode } from "react";
import { openExternalUrl } from "../../platform/native/open-external";

export type InlinePiece =
  | { kind: "text"; text: string }
  | { kind: "bold" | "italic" | "code"; text: string }
  | { kind: "link"; text: string; href: string };

/** The schemes a link may open; anything else is shown as the source text. */
export function isOpenableHref(href: string): boolean {
  return /^(https?:\/\/|mailto:)/i.test(href.trim());
}

interface SpanRule {
  pattern: RegExp;
  piece: (match: RegExpExecArray) => InlinePiece;
}

// Searched in this order over the whole remaining text: priority before position.
const SPAN_RULES: SpanRule[] = [
  { pattern: /\*\*([\s\S]+?)\*\*/, piece: (m) => ({ kind: "bold", text: m[1] }) },
  { pattern: /\*([\s\S]+?)\*/, piece: (m) => ({ kind: "italic", text: m[1] }) },
  { pattern: /`([\s\S]+?)`/, piece: (m) => ({ kind: "code", text: m[1] }) },
  {
    pattern: /\[([\s\S]+?)\]\(([\s\S]+?)\)/,
    piece: (m) =>
      isOpenableHref(m[2])
        ? { kind: "link", text: m[1], href: m[2] }
        : { kind: "text", text: m[0] },
  },
];

/** One line's text as plain, bold, italic, code and link pieces. */
export function renderInlineMarkdown(line: string): InlinePiece[] {
  const pieces: InlinePiece[] = [];
  const pushText = (text: string) => {
    if (text === "") return;
    const last = pieces.at(-1);
    if (last?.kind === "text") last.text += text;
    else pieces.push({ kind: "text", text });
  };
  let rest = line;
  while (rest !== "") {
    let found: { match: RegExpExecArray; rule: SpanRule } | undefined;
    for (const rule of SPAN_RULES) {
      const match = rule.pattern.exec(rest);
      if (match) {
        found = { match, rule };
        break;
      }
    }
    if (!found) {
      pushText(rest);
      break;
    }
    const { match, rule } = found;
    pushText(rest.slice(0, match.index));
    const piece = rule.piece(match);
    if (piece.kind === "text") pushText(piece.text);
    else pieces.push(piece);
    rest = rest.slice(match.index + match[0].length);
  }
  return pieces;
}

function openLink(event: MouseEvent<HTMLAnchorElement>, href: string) {
  event.preventDefault();
  void openExternalUrl(href);
}

function Inline({ text }: { text: string }) {
  return renderInlineMarkdown(text).map((piece, index) => {
    switch (piece.kind) {
      case "bold":
        return (
          <strong key={index} className="font-semibold">
            {piece.text}
          </strong>
        );
      case "italic":
        return <em key={index}>{piece.text}</em>;
      case "code":
        return (
          <code
            key={index}
            className="rounded bg-background-tertiary px-1 py-0.5 font-mono text-[13px]"
          >
            {piece.text}
          </code>
        );
      case "link":
        return (
          <a
            key={index}
            href={piece.href}
            target="_blank"
            rel="noopener noreferrer"
            className="text-foreground underline hover:opacity-70"
            onClick={(event) => openLink(event, piece.href)}
          >
            {piece.text}
          </a>
        );
      default:
        return piece.text;
    }
  });
}

export type MarkdownBlock =
  | { kind: "code"; text: string }
  | { kind: "spacer" }
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "rule" }
  | { kind: "quote"; text: string }
  | { kind: "task"; done: boolean; text: string }
  | { kind: "bullet"; text: string }
  | { kind: "numbered"; number: string; text: string }
  | { kind: "paragraph"; text: string };

const HEADINGS: Array<[string, 1 | 2 | 3]> = [
  ["### ", 3],
  ["## ", 2],
  ["# ", 1],
];

function lineBlock(trimmed: string): MarkdownBlock {
  if (trimmed === "") return { kind: "spacer" };
  for (const [prefix, level] of HEADINGS) {
    if (trimmed.startsWith(prefix)) {
      return { kind: "heading", level, text: trimmed.slice(prefix.length) };
    }
  }
  if (trimmed === "---" || trimmed === "***" || trimmed === "___") return { kind: "rule" };
  if (trimmed.startsWith("> ")) return { kind: "quote", text: trimmed.slice(2) };
  const task = /^- \[([ xX])\] /.exec(trimmed);
  if (task) return { kind: "task", done: task[1] !== " ", text: trimmed.slice(6) };
  if (trimmed.startsWith("- ") || trimmed.startsWith("* ")) {
    return { kind: "bullet", text: trimmed.slice(2) };
  }
  // The rest is anything, a carriage return of a "\r\n" line included.
  const numbered = /^(\d+)\.\s+(.*)$/s.exec(trimmed);
  if (numbered) return { kind: "numbered", number: numbered[1], text: numbered[2] };
  return { kind: "paragraph", text: trimmed };
}

/** The blocks of a text, split at line feeds only. */
export function markdownBlocks(content: string): MarkdownBlock[] {
  const blocks: MarkdownBlock[] = [];
  let fence: string[] | undefined;
  for (const line of content.split("\n")) {
    const trimmed = line.trimStart();
    if (trimmed.startsWith("```")) {
      if (fence) blocks.push({ kind: "code", text: fence.join("\n") });
      fence = fence ? undefined : [];
    } else if (fence) fence.push(line);
    else blocks.push(lineBlock(trimmed));
  }
  if (fence && fence.length > 0) blocks.push({ kind: "code", text: fence.join("\n") });
  return blocks;
}

const BODY = "text-[15px] leading-relaxed";
const HEADING_CLASSES = {
  1: "mt-4 text-2xl font-bold",
  2: "mt-3 text-xl font-semibold",
  3: "mt-2 text-[15px] font-semibold",
} as const;

function Block({ block }: { block: MarkdownBlock }): ReactNode {
  switch (block.kind) {
    case "code":
      return (
        <pre className="overflow-x-auto rounded-lg bg-background-tertiary p-3 font-mono text-[13px] whitespace-pre">
          {block.text}
        </pre>
      );
    case "spacer":
      return <div className="h-2" aria-hidden="true" />;
    case "heading": {
      const Tag = `h${block.level}` as const;
      return (
        <Tag className={HEADING_CLASSES[block.level]}>
          <Inline text={block.text} />
        </Tag>
      );
    }
    case "rule":
      return <hr className="my-3 border-border" />;
    case "quote":
      return (
        <blockquote
          className={`border-l-2 border-foreground-tertiary pl-3 text-foreground-secondary italic ${BODY}`}
        >
          <Inline text={block.text} />
        </blockquote>
      );
    case "task":
      return (
        <div className={`flex items-start gap-2 ${BODY}`}>
          <input type="checkbox" checked={block.done} readOnly disabled className="mt-1.5" />
          <span className={block.done ? "line-through opacity-50" : undefined}>
            <Inline text={block.text} />
          </span>
        </div>
      );
    case "bullet":
      return (
        <div className={`flex items-start gap-2 ${BODY}`}>
          <span className="mt-2.5 size-1.5 shrink-0 rounded-full bg-foreground" />
          <span>
            <Inline text={block.text} />
          </span>
        </div>
      );
    case "numbered":
      return (
        <div className={`flex items-start gap-1 ${BODY}`}>
          <span className="min-w-6 shrink-0 text-foreground-secondary">{block.number}.</span>
          <span>
            <Inline text={block.text} />
          </span>
        </div>
      );
    case "paragraph":
      return (
        <p className={BODY}>
          <Inline text={block.text} />
        </p>
      );
  }
}

export function MarkdownContent({
  content,
  className = "",
}: {
  content?: string | null;
  className?: string;
}) {
  if (!content) return null;
  return (
    <div className={className} data-markdown="">
      {markdownBlocks(content).map((block, index) => (
        <Block key={index} block={block} />
      ))}
    </div>
  );
}
