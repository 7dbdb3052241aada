// Sign-up and password reset with mailed codes, called as the sign-in page calls them (the public
// key alone), and account deletion as a signed-in user: what is kept, refused and removed.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CODE_LIFETIME_MS, INVALID_CODE } from "./one-time-codes";
import { startStandin, type Standin } from "./server";

const PASSWORD = "secret-pass";
const NEW_EMAIL = "new@example.com";
let standin: Standin;

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin?.close());
beforeEach(() => standin.control.reset());

/** A function call with the public key only, as the sign-in page sends it. */
async function callAuth(name: string, body: Record<string, unknown>) {
  const response = await fetch(`${standin.url}/functions/v1/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "apikey": standin.anonKey },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

const sendSignup = () =>
  callAuth("auth-send-otp", { email: NEW_EMAIL, password: PASSWORD, type: "signup" });
const verifySignup = (code: string) =>
  callAuth("auth-verify-otp", { email: NEW_EMAIL, code, type: "signup" });
const lastCode = (email = NEW_EMAIL) => standin.control.mailedCodes(email).at(-1)!;
const wrong = (code: string) => String((Number(code) + 1) % 1_000_000).padStart(6, "0");

function client(): SupabaseClient {
  return createClient(standin.url, standin.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
  });
}

async function canSignIn(email: string, password: string): Promise<boolean> {
  const { error } = await client().auth.signInWithPassword({ email, password });
  return error === null;
}

describe("sign-up codes", () => {
  it("mails a 6-digit code kept only hashed; the right code creates the account", async () => {
    expect(await sendSignup()).toEqual({ status: 200, body: { success: true } });
    const code = lastCode();
    expect(code).toMatch(/^\d{6}$/);
    const [stored] = standin.control.sql("SELECT * FROM standin.one_time_codes");
    expect(JSON.stringify(stored)).not.toContain(code);
    expect(JSON.stringify(stored)).not.toContain(PASSWORD);
    expect(JSON.stringify(standin.control.requests())).not.toContain(PASSWORD);
    expect(await canSignIn(NEW_EMAIL, PASSWORD)).toBe(false);
    expect(await verifySignup(code)).toEqual({ status: 200, body: { success: true } });
    expect(await canSignIn(NEW_EMAIL, PASSWORD)).toBe(true);
  });

  it.each([
    ["a wrong code", async (code: string) => verifySignup(wrong(code))],
    [
      "an expired code",
      async (code: string) => {
        standin.control.shiftClock(CODE_LIFETIME_MS / 1000 + 1);
        return verifySignup(code);
      },
    ],
    [
      "a code used once already",
      async (code: string) => {
        expect((await verifySignup(code)).status).toBe(200);
        return verifySignup(code);
      },
    ],
    [
      "the right code on the sixth try",
      async (code: string) => {
        for (let i = 0; i < 5; i++) expect((await verifySignup(wrong(code))).status).toBe(400);
        return verifySignup(code);
      },
    ],
    [
      "a code replaced by a resend",
      async (code: string) => {
        await sendSignup();
        expect(lastCode()).not.toBe(code);
        return verifySignup(code);
      },
    ],
  ])("refuses %s", async (_, attempt) => {
    await sendSignup();
    const answer = await attempt(lastCode());
    expect(answer).toEqual({ status: 400, body: { error: INVALID_CODE } });
  });

  it("takes the code of a resend, and refuses an address that has an account", async () => {
    await sendSignup();
    await sendSignup();
    expect((await verifySignup(lastCode())).status).toBe(200);
    expect(await sendSignup()).toEqual({
      status: 400,
      body: { error: "An account with this email already exists" },
    });
  });

  it("refuses a short password before mailing anything", async () => {
    const answer = await callAuth("auth-send-otp", {
      email: NEW_EMAIL,
      password: "12345",
      type: "signup",
    });
    expect(answer.status).toBe(400);
    expect(standin.control.mailedCodes(NEW_EMAIL)).toEqual([]);
  });
});

describe("password reset codes", () => {
  const EMAIL = "ada@example.com";
  const reset = (code: string, newPassword = "fresh-pass") =>
    callAuth("auth-verify-otp", {
      email: EMAIL,
      code,
      type: "reset_password",
      new_password: newPassword,
    });

  it("answers an unknown address like a known one and mails nothing", async () => {
    const unknown = await callAuth("auth-send-otp", {
      email: "nobody@example.com",
      type: "reset_password",
    });
    standin.control.addUser({ email: EMAIL, password: PASSWORD });
    const known = await callAuth("auth-send-otp", { email: EMAIL, type: "reset_password" });
    expect(unknown).toEqual(known);
    expect(standin.control.mailedCodes("nobody@example.com")).toEqual([]);
    expect(standin.control.mailedCodes(EMAIL)).toHaveLength(1);
  });

  it("sets the new password and ends the account's sessions", async () => {
    standin.control.addUser({ email: EMAIL, password: PASSWORD });
    const signedIn = createClient(standin.url, standin.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
    });
    const { data } = await signedIn.auth.signInWithPassword({ email: EMAIL, password: PASSWORD });
    await callAuth("auth-send-otp", { email: EMAIL, type: "reset_password" });
    expect((await reset(lastCode(EMAIL), "123")).status).toBe(400);
    expect(await reset(lastCode(EMAIL))).toEqual({ status: 200, body: { success: true } });
    expect(await canSignIn(EMAIL, PASSWORD)).toBe(false);
    expect(await canSignIn(EMAIL, "fresh-pass")).toBe(true);
    const refresh = await client().auth.refreshSession({
      refresh_token: data.session!.refresh_token,
    });
    expect(refresh.error).not.toBeNull();
  });
});

describe("delete-account", () => {
  it("removes only the caller, with their rows and objects, and kills their refresh token", async () => {
    const ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    const bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    standin.control.insertRows("user_settings", [
      { user_id: ada.id, display_name: "Ada" },
      { user_id: bob.id, display_name: "Bob" },
    ]);
    standin.control.putObject("audio", `${ada.id}/a.ogg`, Buffer.from("a"), { owner: ada.id });
    standin.control.putObject("audio", `${bob.id}/b.ogg`, Buffer.from("b"), { owner: bob.id });
    const adaClient = client();
    const { data } = await adaClient.auth.signInWithPassword({
      email: "ada@example.com",
      password: PASSWORD,
    });
    const { error } = await adaClient.functions.invoke("delete-account");
    expect(error).toBeNull();
    expect(standin.control.rows("user_settings")).toEqual([
      expect.objectContaining({ user_id: bob.id, display_name: "Bob" }),
    ]);
    expect(standin.control.objects("audio").map((o) => o.name)).toEqual([`${bob.id}/b.ogg`]);
    const refresh = await client().auth.refreshSession({
      refresh_token: data.session!.refresh_token,
    });
    expect(refresh.error).not.toBeNull();
    expect(await canSignIn("ada@example.com", PASSWORD)).toBe(false);
    expect(await canSignIn("bob@example.com", PASSWORD)).toBe(true);
  });

  it("refuses a caller without a user session", async () => {
    const answer = await callAuth("delete-account", {});
    expect(answer.status).toBe(401);
  });
});
