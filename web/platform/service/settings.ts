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

/** Where the integrations send the browser to sign in: each provider's authorisation origin (the
 *  path is the provider's fixed one) and the application's client identifier there. */
export const OAUTH_PROVIDERS = {
  google: {
    origin: address(env.VITE_GOOGLE_OAUTH_ORIGIN, "https://accounts.google.com"),
    clientId: text(
      env.VITE_GOOGLE_OAUTH_CLIENT_ID,
      "402913786451-q8k2v7r1m3x5c9n0b4h6j2p8t1w5y7za.apps.googleusercontent.com",
    ),
  },
  microsoft: {
    origin: address(env.VITE_MICROSOFT_OAUTH_ORIGIN, "https://login.microsoftonline.com"),
    clientId: text(env.VITE_MICROSOFT_OAUTH_CLIENT_ID, "6f1c2d3e-8a9b-4c5d-9e0f-1a2b3c4d5e6f"),
  },
  todoist: {
    origin: address(env.VITE_TODOIST_OAUTH_ORIGIN, "https://todoist.com"),
    clientId: text(env.VITE_TODOIST_OAUTH_CLIENT_ID, "3f9a1c7e5b2d4086a1e3c5b7d9f20486"),
  },
  ticktick: {
    origin: address(env.VITE_TICKTICK_OAUTH_ORIGIN, "https://ticktick.com"),
    clientId: text(env.VITE_TICKTICK_OAUTH_CLIENT_ID, "Vk7Qm2Xp9Lr4Tn6Wz3"),
  },
  linear: {
    origin: address(env.VITE_LINEAR_OAUTH_ORIGIN, "https://linear.app"),
    clientId: text(env.VITE_LINEAR_OAUTH_CLIENT_ID, "8c2e4a6b0d1f3579ace02468bdf13579"),
  },
  notion: {
    origin: address(env.VITE_NOTION_OAUTH_ORIGIN, "https://api.notion.com"),
    clientId: text(env.VITE_NOTION_OAUTH_CLIENT_ID, "1d7e3a9c-5b2f-4e8d-a6c1-0f4b8e2d6a3c"),
  },
  slack: {
    origin: address(env.VITE_SLACK_OAUTH_ORIGIN, "https://slack.com"),
    clientId: text(env.VITE_SLACK_OAUTH_CLIENT_ID, "48213907561234.73590126485731"),
  },
} as const;

export type OAuthProviderName = keyof typeof OAUTH_PROVIDERS;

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
