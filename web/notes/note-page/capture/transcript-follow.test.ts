import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTranscriptFollow } from "./transcript-follow";

describe("following the transcript", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("skips one follow after a scroll by the user, then follows again", () => {
    const follow = createTranscriptFollow();
    const scroll = vi.fn();
    follow.follow(scroll);
    vi.advanceTimersByTime(600);
    follow.noticeScroll();
    follow.follow(scroll);
    follow.follow(scroll);
    expect(scroll).toHaveBeenCalledTimes(2);
  });

  it("does not count scrolls within 600 ms of its own as the user's", () => {
    const follow = createTranscriptFollow();
    const scroll = vi.fn();
    follow.follow(scroll);
    vi.advanceTimersByTime(599);
    follow.noticeScroll();
    follow.follow(scroll);
    expect(scroll).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(400);
    follow.noticeScroll();
    vi.advanceTimersByTime(300);
    follow.noticeScroll();
    follow.follow(scroll);
    expect(scroll).toHaveBeenCalledTimes(2);
  });

  it("follows on the very next change after a timestamp click", () => {
    const follow = createTranscriptFollow();
    const scroll = vi.fn();
    follow.noticeScroll();
    follow.rearm();
    follow.follow(scroll);
    expect(scroll).toHaveBeenCalledTimes(1);
  });
});
