// Sizes as the recording flow shows and logs them.

const KIB = 1024;
const MIB = 1024 * 1024;

/** Bytes below 1 KB, else kilobytes below 1 MB, else megabytes; one decimal. */
export function formatBytes(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}
