// Where resumable uploads go: a project on the hosted vendor's cloud has a storage host of its
// own; any other service address is its own storage origin.

const VENDOR_DOMAIN = "supabase.co";

/** `url` with a vendor project's host replaced by its storage host, as an origin; any other
 *  text unchanged. */
export function storageOrigin(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return url;
  }
  const suffix = `.${VENDOR_DOMAIN}`;
  if (!parsed.hostname.endsWith(suffix)) return url;
  const reference = parsed.hostname.split(".")[0];
  parsed.hostname = `${reference}.storage${suffix}`;
  return parsed.origin;
}
