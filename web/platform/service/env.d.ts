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
}
