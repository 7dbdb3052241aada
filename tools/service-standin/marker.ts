// A text every answer of the stand-in carries (its Server header), so that a bundle holding the
// stand-in's code is easy to recognise.
export const STANDIN_MARKER = "velka-service-stand-in";
