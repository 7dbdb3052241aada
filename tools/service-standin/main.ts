// Runs the stand-in for local trials and native tests:
//   npm run standin -- [--port N] [--public-key KEY] [--user email:password]...
// It starts a private PostgreSQL server, prints the service address, public key and storage
// folder, and on SIGTERM or SIGINT stops and removes everything it made. Build the pages against
// it with VITE_SERVICE_URL and VITE_SERVICE_ANON_KEY set to what it prints, or give it the key
// that pages built beforehand carry.
import { parseArgs } from "node:util";
import { startStandin } from "./server";

const { values } = parseArgs({
  options: {
    "port": { type: "string", default: "54321" },
    "public-key": { type: "string" },
    "user": { type: "string", multiple: true, default: [] },
  },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`[standin] --port must be a port number, not ${values.port}`);
  process.exit(2);
}
const users = values.user.map((entry) => {
  const colon = entry.indexOf(":");
  if (colon <= 0) {
    console.error(`[standin] --user takes email:password, not ${entry}`);
    process.exit(2);
  }
  return { email: entry.slice(0, colon), password: entry.slice(colon + 1) };
});

const anonKey = values["public-key"]?.trim();
if (anonKey === "") {
  console.error("[standin] --public-key needs a key");
  process.exit(2);
}
const standin = await startStandin({ port, anonKey });
for (const user of users) standin.control.addUser(user);
console.log(`STANDIN_URL=${standin.url}`);
console.log(`STANDIN_PUBLIC_KEY=${standin.anonKey}`);
console.log(`STANDIN_STORAGE=${standin.storageDir}`);
console.log(
  `[standin] seed more users with POST ${standin.url}/__control/users {"email","password"}`,
);

let stopping = false;
const stop = () => {
  if (stopping) return;
  stopping = true;
  void standin.close().then(
    () => process.exit(0),
    (error: unknown) => {
      console.error("[standin] stopping failed:", error);
      process.exit(1);
    },
  );
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
