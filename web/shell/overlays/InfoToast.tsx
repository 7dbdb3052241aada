import { OverlayPlaceholder } from "./OverlayPlaceholder";

/** The information toast. */
export default function InfoToast() {
  return <OverlayPlaceholder page="Info toast" />;
}
