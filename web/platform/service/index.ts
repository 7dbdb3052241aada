// The hosted-service client and the build settings that name the hosted project.
export { createServiceClient, getCurrentUser, serviceClient, type ServiceClient } from "./client";
export { functionErrorText } from "./function-error";
export { memoryAuthStorage } from "./memory-auth-storage";
export { normalizeTokenResponse, refreshGuardFetch } from "./refresh-guard";
export { parseRetryAfter } from "./retry-after";
export {
  isServiceUnreachable,
  SERVICE_UNREACHABLE_TEXT,
  ServiceUnreachableError,
} from "./unreachable";
export {
  DEVICE_SHOP_URL,
  SERVICE_PUBLIC_KEY,
  SERVICE_URL,
  STREAM_ENDPOINT,
  WEB_APP_URL,
} from "./settings";
