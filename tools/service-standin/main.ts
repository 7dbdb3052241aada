// Runs the stand-in for local trials: `npx vite-node tools/service-standin/main.ts [port]`.
// Build the pages against it with VITE_SERVICE_URL and VITE_SERVICE_ANON_KEY set to what it prints.
import { startStandin } from "./server";

const port = Number(process.argv[2] ?? process.env.STANDIN_PORT ?? 54321);
const standin = await startStandin({ port });
console.log(`[standin] listening on ${standin.url}`);
console.log(`[standin] VITE_SERVICE_URL=${standin.url} VITE_SERVICE_ANON_KEY=${standin.anonKey}`);
console.log(`[standin] seed with POST ${standin.url}/__control/users {"email","password"}`);

const stop = () => {
  void standin.close().then(() => process.exit(0));
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
