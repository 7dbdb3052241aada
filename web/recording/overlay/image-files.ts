// Picking the one image a paste, a drop or a file choice adds: the first file whose type is an
// image's.

export function isImage(file: { type: string }): boolean {
  return file.type.startsWith("image/");
}

/** The first image among `files`, or null. */
export function firstImage(files: Iterable<File> | null | undefined): File | null {
  for (const file of files ?? []) if (isImage(file)) return file;
  return null;
}

/** The first clipboard item whose type is an image's, or null. */
export function firstImageItem(
  items: DataTransferItemList | null | undefined,
): DataTransferItem | null {
  return Array.from(items ?? []).find(isImage) ?? null;
}
