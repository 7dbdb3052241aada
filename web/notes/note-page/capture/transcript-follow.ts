// Whether a change of the playing utterance scrolls the transcript: one scroll by the user skips
// the next follow, a timestamp click re-arms it, and the page's own scrolling (600 ms after each
// follow) never counts as the user's.

export const PAGE_SCROLL_MS = 600;

export interface TranscriptFollow {
  /** A scroll event of the transcript's container. */
  noticeScroll(): void;
  /** The playing utterance changed: scrolls through `scroll` unless the user just scrolled. */
  follow(scroll: () => void): void;
  /** A timestamp click: the very next change scrolls. */
  rearm(): void;
  dispose(): void;
}

export function createTranscriptFollow(
  timers: Pick<typeof globalThis, "setTimeout" | "clearTimeout"> = globalThis,
): TranscriptFollow {
  let userScrolled = false;
  let pageScroll: ReturnType<typeof setTimeout> | null = null;
  const endPageScroll = () => {
    if (pageScroll !== null) timers.clearTimeout(pageScroll);
    pageScroll = null;
  };
  return {
    noticeScroll: () => {
      if (pageScroll === null) userScrolled = true;
    },
    follow: (scroll) => {
      if (userScrolled) {
        userScrolled = false;
        return;
      }
      endPageScroll();
      pageScroll = timers.setTimeout(() => (pageScroll = null), PAGE_SCROLL_MS);
      scroll();
    },
    rearm: () => {
      userScrolled = false;
    },
    dispose: endPageScroll,
  };
}

/** The scroll position that puts `element`'s top `offset` px below the container's top. */
export function scrollTopFor(container: HTMLElement, element: HTMLElement, offset: number): number {
  const top =
    element.getBoundingClientRect().top -
    container.getBoundingClientRect().top +
    container.scrollTop;
  return Math.max(0, top - offset);
}

/** Scrolls `container` smoothly so that utterance `index` sits `offset` px below its top; nothing
 *  when that utterance is not shown. */
export function scrollToUtterance(container: HTMLElement | null, index: number, offset: number) {
  const element = container?.querySelector<HTMLElement>(`#note-utt-${index}`);
  if (!container || !element) return;
  container.scrollTo({ top: scrollTopFor(container, element, offset), behavior: "smooth" });
}
