/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SERVICE_URL?: string;
  readonly VITE_SERVICE_ANON_KEY?: string;
  readonly VITE_WEB_APP_URL?: string;
  readonly VITE_DEVICE_SHOP_URL?: string;
  readonly VITE_STREAM_ENDPOINT?: string;
}
