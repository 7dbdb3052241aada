// Cross-origin headers, so that pages of the app's own origin may call the stand-in and read the
// headers of the resumable-upload exchange.
import type { IncomingHttpHeaders } from "node:http";

const EXPOSED = [
  "Content-Range",
  "Retry-After",
  "X-Supabase-Api-Version",
  "Preference-Applied",
  "Location",
  "Upload-Offset",
  "Upload-Length",
  "Upload-Metadata",
  "Upload-Expires",
  "Tus-Resumable",
  "Tus-Version",
  "Tus-Extension",
];
const ALLOWED_METHODS = "GET, POST, PATCH, PUT, DELETE, HEAD, OPTIONS";
const DEFAULT_ALLOWED_HEADERS =
  "authorization, apikey, content-type, x-client-info, x-supabase-api-version, prefer, accept, accept-profile, content-profile, range, x-upsert, tus-resumable, upload-length, upload-metadata, upload-offset";

function single(value: string | string[] | undefined): string | undefined {
  return Array.isArray(value) ? value[0] : value;
}

export function corsHeaders(requestHeaders: IncomingHttpHeaders): Record<string, string> {
  return {
    "Access-Control-Allow-Origin": single(requestHeaders.origin) ?? "*",
    "Access-Control-Expose-Headers": EXPOSED.join(", "),
    "Vary": "Origin",
  };
}

export function preflightHeaders(requestHeaders: IncomingHttpHeaders): Record<string, string> {
  return {
    ...corsHeaders(requestHeaders),
    "Access-Control-Allow-Methods": ALLOWED_METHODS,
    "Access-Control-Allow-Headers":
      single(requestHeaders["access-control-request-headers"]) ?? DEFAULT_ALLOWED_HEADERS,
    "Access-Control-Max-Age": "600",
  };
}
