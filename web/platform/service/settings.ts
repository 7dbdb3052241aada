// Build settings that name the hosted project, the streaming speech service and the maker's web
// pages. Each one is read from the Vite environment at build time; an absent or blank value takes
// the production default.

/** A JWT-shaped public client key: it only names the project; the user's token carries rights. */
const DEFAULT_PUBLIC_KEY =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJzdXBhYmFzZSIsInJlZiI6InZlbGthLW5vdGVzIiwicm9sZSI6ImFub24iLCJpYXQiOjE3MzU2ODk2MDAsImV4cCI6MjA1MTIyMjQwMH0.dmVsa2Etbm90ZXMgcHVibGljIGFub24ga2V5IHBsYWNlaG9sZGVy";

function text(value: string | undefined, fallback: string): string {
  const trimmed = value?.trim();
  return trimmed ? trimmed : fallback;
}

/** An origin or base address, without a trailing slash. */
function address(value: string | undefined, fallback: string): string {
  return text(value, fallback).replace(/\/+$/, "");
}

const env = import.meta.env;

export const SERVICE_URL = address(env.VITE_SERVICE_URL, "https://velka-notes.supabase.co");
export const SERVICE_PUBLIC_KEY = text(env.VITE_SERVICE_ANON_KEY, DEFAULT_PUBLIC_KEY);
export const WEB_APP_URL = address(env.VITE_WEB_APP_URL, "https://app.quillmoor.com");
export const DEVICE_SHOP_URL = address(env.VITE_DEVICE_SHOP_URL, "https://quillmoor.com/shop");

/** The maker's documentation site, the REST API's base address and the MCP server's address. */
export const DOCS_URL = address(env.VITE_DOCS_URL, "https://docs.quillmoor.com");
export const REST_API_URL = address(env.VITE_REST_API_URL, "https://api.quillmoor.com");
export const MCP_SERVER_URL = address(env.VITE_MCP_SERVER_URL, "https://mcp.quillmoor.com/mcp");
/** The fixed text every personal API key begins with. */
export const API_KEY_PREFIX = text(env.VITE_API_KEY_PREFIX, "vk_live_");

/** The streaming speech-to-text service's WebSocket address (version 3), without a query. */
export const STREAM_ENDPOINT = address(
  env.VITE_STREAM_ENDPOINT,
  "wss://streaming.assemblyai.com/v3/ws",
);

/** The maker's pages on the social networks, by the name of the network's glyph. */
export const SOCIAL_URLS = {
  instagram: address(env.VITE_SOCIAL_INSTAGRAM_URL, "https://www.instagram.com/quillmoor"),
  tiktok: address(env.VITE_SOCIAL_TIKTOK_URL, "https://www.tiktok.com/@quillmoor"),
  x: address(env.VITE_SOCIAL_X_URL, "https://x.com/quillmoor"),
  linkedin: address(env.VITE_SOCIAL_LINKEDIN_URL, "https://www.linkedin.com/company/quillmoor"),
  discord: address(env.VITE_SOCIAL_DISCORD_URL, "https://discord.gg/quillmoor"),
  reddit: address(env.VITE_SOCIAL_REDDIT_URL, "https://www.reddit.com/r/quillmoor"),
} as const;
