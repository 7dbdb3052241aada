// The addresses and examples the developer page shows, all made from the build settings so that
// links, host names and examples agree.
import {
  API_KEY_PREFIX,
  DOCS_URL,
  MCP_SERVER_URL,
  REST_API_URL,
} from "../../platform/service/settings";

export const DOCS_SETUP_URL = `${DOCS_URL}/getting-started`;
export const DOCS_MCP_URL = `${DOCS_URL}/mcp/overview`;
export const DOCS_WEBHOOKS_URL = `${DOCS_URL}/api-reference/webhooks`;

/** The host name (with a port, if any) of an address. */
export const hostOf = (url: string) => new URL(url).host;

const BEARER_EXAMPLE = `Bearer ${API_KEY_PREFIX}...`;

export const CURL_EXAMPLE = [
  `curl ${REST_API_URL}/v1/notes \\`,
  `  -H "Authorization: ${BEARER_EXAMPLE}"`,
].join("\n");

export const MCP_CONFIG_EXAMPLE = JSON.stringify(
  { mcpServers: { velka: { url: MCP_SERVER_URL, headers: { Authorization: BEARER_EXAMPLE } } } },
  null,
  2,
);
