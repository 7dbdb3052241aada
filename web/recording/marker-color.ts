// The colour of a marker without one of its own, apart from the take's marker code so that the
// pages drawing markers do not load it.

/** The colour a marker is drawn in while it has none of its own (markers are recorded without). */
export const DEFAULT_MARKER_COLOR = "#F87171";
