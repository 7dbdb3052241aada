// Requests to the hosted storage in the name of the signed-in user. The access token is read from
// the session for every request, so that an upload outlasting one token sends the next.
import { SERVICE_PUBLIC_KEY, serviceClient } from "../../platform/service";
import { fetchWithRetry, type AttemptLimits } from "./fetch-with-retry";

export const NOT_AUTHENTICATED = "Not authenticated";

/** The session's current access token; rejects with "Not authenticated" without a session. */
export async function currentAccessToken(): Promise<string> {
  const { data } = await serviceClient.auth.getSession();
  const token = data.session?.access_token;
  if (!token) throw new Error(NOT_AUTHENTICATED);
  return token;
}

async function refreshedAccessToken(): Promise<string | null> {
  const { data } = await serviceClient.auth.refreshSession();
  return data.session?.access_token ?? null;
}

export interface StorageRequest {
  method: "POST" | "PATCH" | "HEAD";
  headers: Record<string, string>;
  body?: BodyInit;
  /** Refresh the session once and send again when the token is refused (401 or 403). */
  renewRefusedToken?: boolean;
  limits: AttemptLimits;
}

function send(url: string, request: StorageRequest, token: string, label: string) {
  return fetchWithRetry(
    url,
    {
      method: request.method,
      headers: { Authorization: `Bearer ${token}`, apikey: SERVICE_PUBLIC_KEY, ...request.headers },
      body: request.body,
    },
    label,
    request.limits,
  );
}

/** Sends `request` through `fetchWithRetry` with the user's token and the client key. */
export async function authorizedFetch(
  url: string,
  request: StorageRequest,
  label: string,
): Promise<Response> {
  const response = await send(url, request, await currentAccessToken(), label);
  if (!request.renewRefusedToken || (response.status !== 401 && response.status !== 403)) {
    return response;
  }
  const token = await refreshedAccessToken();
  if (!token) return response;
  await response.body?.cancel();
  console.warn(`[upload] ${label} HTTP ${response.status}; session refreshed, sending again`);
  return send(url, request, token, label);
}
