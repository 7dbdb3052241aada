// Sizes and timings that the overlay windows' launchers and pages share (logical pixels, ms).

/** The recording indicator without a meeting title. */
export const INDICATOR_WIDTH = 200;
/** The recording indicator while it shows a meeting title. */
export const INDICATOR_WIDE_WIDTH = 320;
export const INDICATOR_HEIGHT = 44;

/** How long an information toast stays when its caller names no duration. */
export const INFO_TOAST_DEFAULT_MS = 4000;
/** The shortest stay of an information toast. */
export const INFO_TOAST_MIN_MS = 1500;
