import { readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const repoRoot = fileURLToPath(new URL(".", import.meta.url));

// The web interface's layers (ARCHITECTURE.md): app -> features -> platform, overlays ->
// platform. Every folder of web/ that is neither a layer nor tooling is a feature; features may
// import one another, never in a circle.
const WEB_LAYERS = ["app", "overlays", "platform"];
const WEB_TOOLING = ["bench", "brand", "build", "dist", "e2e", "node_modules", "public", "test"];
const WEB_FEATURES = readdirSync(new URL("web", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !entry.name.startsWith("."))
  .filter((entry) => ![...WEB_LAYERS, ...WEB_TOOLING].includes(entry.name))
  .map((entry) => entry.name);

/** Files under web/`layer` may import from web/ only what lies in the `allowed` folders. */
function importsOnly(layer, allowed, message) {
  return {
    target: `./web/${layer}`,
    from: "./web",
    except: allowed.map((folder) => `./${folder}`),
    message,
  };
}

const LAYER_ZONES = [
  importsOnly("platform", ["platform"], "platform imports only platform."),
  importsOnly(
    "overlays",
    ["overlays", "platform"],
    "An overlay page imports only overlays and platform.",
  ),
  ...WEB_FEATURES.map((feature) =>
    importsOnly(
      feature,
      [...WEB_FEATURES, "platform"],
      "A feature imports only features and platform, never app or overlays.",
    ),
  ),
  importsOnly(
    "app",
    ["app", "overlays", "platform", ...WEB_FEATURES],
    "app imports the layers, never tooling.",
  ),
];

export default tseslint.config(
  // The import-layer test lints web/test/fixtures/ on purpose.
  { ignores: ["web/dist/", "web/public/", "web/test/fixtures/"] },
  {
    files: ["web/**/*.{ts,tsx}", "tools/service-standin/**/*.ts"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["web/**/*.{ts,tsx}"],
    plugins: { import: importPlugin },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import/extensions": [".ts", ".tsx", ".js"],
      // Packages are not followed: their modules take no part in the layers or in a cycle.
      "import/ignore": ["node_modules"],
    },
    rules: {
      "import/no-restricted-paths": ["error", { basePath: repoRoot, zones: LAYER_ZONES }],
      "import/no-cycle": ["error", { ignoreExternal: true }],
      // The layer rules see only imports they can resolve: every relative one must resolve.
      "import/no-unresolved": ["error", { ignore: ["^[^.]", "\\?"] }],
    },
  },
);
