// The stand-in build's update key: a minisign key pair of its own, made in the build tree and never
// the release key, so that its tests can sign update packages.
//
//   node update-key.mjs keygen DIR   makes DIR/update-key.pem (the secret key) unless it exists;
//                                    prints the updater's "pubkey" setting: base64 of the
//                                    minisign public-key file
//   node update-key.mjs sign DIR FILE
//                                    prints base64 of FILE's minisign signature (prehashed)
import {
  createHash,
  createPrivateKey,
  createPublicKey,
  generateKeyPairSync,
  randomBytes,
  sign,
} from "node:crypto";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";

const SECRET_FILE = "update-key.pem";
const KEY_ID_FILE = "update-key.id";

function usage() {
  console.error("usage: update-key.mjs keygen DIR | sign DIR FILE");
  process.exit(2);
}

/** The 32 raw bytes of an Ed25519 public key. */
function rawPublicKey(secret) {
  const jwk = createPublicKey(secret).export({ format: "jwk" });
  return Buffer.from(jwk.x, "base64url");
}

function loadKey(dir) {
  const secret = createPrivateKey(readFileSync(join(dir, SECRET_FILE)));
  const keyId = Buffer.from(readFileSync(join(dir, KEY_ID_FILE), "utf8").trim(), "hex");
  return { secret, keyId };
}

/** The key id as minisign writes it in comments: the 8 bytes read as a little-endian number. */
const keyIdText = (keyId) => Buffer.from(keyId).reverse().toString("hex").toUpperCase();

function keygen(dir) {
  if (!existsSync(join(dir, SECRET_FILE))) {
    mkdirSync(dir, { recursive: true });
    const { privateKey } = generateKeyPairSync("ed25519");
    writeFileSync(join(dir, SECRET_FILE), privateKey.export({ format: "pem", type: "pkcs8" }));
    chmodSync(join(dir, SECRET_FILE), 0o600);
    writeFileSync(join(dir, KEY_ID_FILE), `${randomBytes(8).toString("hex")}\n`);
  }
  const { secret, keyId } = loadKey(dir);
  const line = Buffer.concat([Buffer.from("Ed"), keyId, rawPublicKey(secret)]).toString("base64");
  const file = `untrusted comment: minisign public key ${keyIdText(keyId)}\n${line}\n`;
  console.log(Buffer.from(file).toString("base64"));
}

function signFile(dir, path) {
  const { secret, keyId } = loadKey(dir);
  const digest = createHash("blake2b512").update(readFileSync(path)).digest();
  const signature = sign(null, digest, secret);
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${basename(path)}\thashed`;
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), secret);
  const file = [
    `untrusted comment: signature from the velka-standin test key ${keyIdText(keyId)}`,
    Buffer.concat([Buffer.from("ED"), keyId, signature]).toString("base64"),
    `trusted comment: ${trusted}`,
    global.toString("base64"),
    "",
  ].join("\n");
  console.log(Buffer.from(file).toString("base64"));
}

const [command, dir, file] = process.argv.slice(2);
if (command === "keygen" && dir) keygen(dir);
else if (command === "sign" && dir && file) signFile(dir, file);
else usage();
