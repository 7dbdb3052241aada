/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SERVICE_URL?: string;
  readonly VITE_SERVICE_ANON_KEY?: string;
  readonly VITE_WEB_APP_URL?: string;
  readonly VITE_DEVICE_SHOP_URL?: string;
  readonly VITE_DOCS_URL?: string;
  readonly VITE_REST_API_URL?: string;
  readonly VITE_MCP_SERVER_URL?: string;
  readonly VITE_API_KEY_PREFIX?: string;
  readonly VITE_STREAM_ENDPOINT?: string;
  readonly VITE_SOCIAL_INSTAGRAM_URL?: string;
  readonly VITE_SOCIAL_TIKTOK_URL?: string;
  readonly VITE_SOCIAL_X_URL?: string;
  readonly VITE_SOCIAL_LINKEDIN_URL?: string;
  readonly VITE_SOCIAL_DISCORD_URL?: string;
  readonly VITE_SOCIAL_REDDIT_URL?: string;
  readonly VITE_GOOGLE_OAUTH_ORIGIN?: string;
  readonly VITE_GOOGLE_OAUTH_CLIENT_ID?: string;
  readonly VITE_MICROSOFT_OAUTH_ORIGIN?: string;
  readonly VITE_MICROSOFT_OAUTH_CLIENT_ID?: string;
  readonly VITE_TODOIST_OAUTH_ORIGIN?: string;
  readonly VITE_TODOIST_OAUTH_CLIENT_ID?: string;
  readonly VITE_TICKTICK_OAUTH_ORIGIN?: string;
  readonly VITE_TICKTICK_OAUTH_CLIENT_ID?: string;
  readonly VITE_LINEAR_OAUTH_ORIGIN?: string;
  readonly VITE_LINEAR_OAUTH_CLIENT_ID?: string;
  readonly VITE_NOTION_OAUTH_ORIGIN?: string;
  readonly VITE_NOTION_OAUTH_CLIENT_ID?: string;
  readonly VITE_SLACK_OAUTH_ORIGIN?: string;
  readonly VITE_SLACK_OAUTH_CLIENT_ID?: string;
}
