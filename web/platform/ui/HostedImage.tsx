// An image served by the hosted service (an integration's icon, a note's picture): when it cannot
// be loaded, its fallback stands in its place instead of the engine's broken-image glyph.
import { useState, type ImgHTMLAttributes, type ReactNode } from "react";

export interface HostedImageProps extends Omit<ImgHTMLAttributes<HTMLImageElement>, "src"> {
  src: string;
  /** What shows instead of an image that failed: the row's own glyph or initials. */
  fallback: ReactNode;
}

export function HostedImage({ src, fallback, onError, ...image }: HostedImageProps) {
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  if (failedSrc === src) return <>{fallback}</>;
  return (
    <img
      {...image}
      src={src}
      onError={(event) => {
        setFailedSrc(src);
        onError?.(event);
      }}
    />
  );
}
