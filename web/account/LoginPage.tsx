// The sign-in page: Google or Apple through the system browser, e-mail and password, and a new
// account or a forgotten password, each confirmed with a code mailed to the user.
import { ArrowLeft, ArrowRight, KeyRound, LoaderCircle } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { OAUTH_CALLBACK_ERROR } from "../platform/auth/deep-link-handler";
import type { OAuthErrorDetail } from "../platform/auth/deep-link-parsing";
import { startProviderSignIn, type SignInProvider } from "../platform/auth/sign-in";
import { openInBrowser } from "../platform/native/open-external";
import { DRAG_REGION_ATTRIBUTE } from "../platform/native";
import { isMacUserAgent } from "../platform/flags";
import { useTheme } from "../platform/providers/ThemeProvider";
import { useToast } from "../platform/providers/ToastProvider";
import { serviceClient } from "../platform/service";
import { buttonClass } from "../platform/ui/classes";
import { Logo } from "../platform/ui/Logo";
import { callAuthFunction, CODE_LENGTH, codeDigits } from "./auth-functions";
import { AppleMark, GoogleMark } from "./provider-marks";
import { BROWSER_FAILED_TEXT, describeSignInError } from "./sign-in-errors";

export type LoginMode =
  "welcome" | "email-login" | "email-signup" | "verify-signup" | "forgot-password" | "reset-code";
type FormMode = Exclude<LoginMode, "welcome">;

const MIN_PASSWORD_LENGTH = 6;
const CODE_FOCUS_DELAY_MS = 200;
export const RESET_RETURN_DELAY_MS = 1500;

/** Each form's heading, subtitle, submit label and where Back leads. */
const FORMS: Record<
  FormMode,
  { title: string; subtitle: string; submit: string; back: LoginMode }
> = {
  "email-login": {
    title: "Sign in",
    subtitle: "Sign in with your email",
    submit: "Sign In",
    back: "welcome",
  },
  "email-signup": {
    title: "Create your account",
    subtitle: "Sign up with your email",
    submit: "Create Account",
    back: "welcome",
  },
  "verify-signup": {
    title: "Check your email",
    subtitle: "We sent a 6-digit code to",
    submit: "Verify & Sign In",
    back: "email-signup",
  },
  "forgot-password": {
    title: "Reset password",
    subtitle: "Enter your email to receive a reset code",
    submit: "Send Reset Code",
    back: "email-login",
  },
  "reset-code": {
    title: "Enter reset code",
    subtitle: "We sent a code to",
    submit: "Reset Password",
    back: "forgot-password",
  },
};

const isCodeMode = (mode: LoginMode) => mode === "verify-signup" || mode === "reset-code";

/** The latest result: an error replaces an earlier success line ("code sent") rather than
 *  standing above it. */
function StatusLines({ error, success }: { error: string; success?: string }) {
  return (
    <>
      {error && (
        <p role="alert" className="text-sm text-error">
          {error}
        </p>
      )}
      {success && !error && (
        <p role="status" className="text-sm text-success">
          {success}
        </p>
      )}
    </>
  );
}

function LinkButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className="text-sm font-medium text-accent hover:underline disabled:opacity-50"
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { colorScheme } = useTheme();
  const toast = useToast();
  const [mode, setMode] = useState<LoginMode>("welcome");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [code, setCode] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [busy, setBusy] = useState(false);
  const codeField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onCallbackError = (event: Event) => {
      const detail = (event as CustomEvent<OAuthErrorDetail>).detail;
      setError(detail?.description || detail?.error || t("Sign in was cancelled."));
    };
    window.addEventListener(OAUTH_CALLBACK_ERROR, onCallbackError);
    return () => window.removeEventListener(OAUTH_CALLBACK_ERROR, onCallbackError);
  }, [t]);

  // The code field takes the focus a moment after a code mode opens, unless the user has put it
  // somewhere meanwhile: keys typed into the new-password field stay there.
  useEffect(() => {
    if (!isCodeMode(mode)) return;
    const timer = window.setTimeout(() => codeField.current?.focus(), CODE_FOCUS_DELAY_MS);
    const keepUsersFocus = () => window.clearTimeout(timer);
    document.addEventListener("focusin", keepUsersFocus, { once: true });
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("focusin", keepUsersFocus);
    };
  }, [mode]);

  const switchMode = (next: LoginMode) => {
    setError("");
    setSuccess("");
    setCode("");
    setMode(next);
  };

  /** Runs one request with the busy flag; a failure shows its line (the fallback when it has no
   *  text of its own) and goes to the log. */
  const run = async (action: () => Promise<void>, fallback: string) => {
    setError("");
    setBusy(true);
    try {
      await action();
    } catch (failure) {
      console.warn("[auth] sign-in request failed:", failure);
      setError(t(describeSignInError(failure, fallback)));
    } finally {
      setBusy(false);
    }
  };

  const signInWithPassword = async () => {
    await serviceClient.auth.signOut({ scope: "local" });
    const { error: failure } = await serviceClient.auth.signInWithPassword({ email, password });
    if (failure) throw failure;
    void navigate("/", { replace: true });
  };

  const continueWith = async (provider: SignInProvider) => {
    setError("");
    const started = await startProviderSignIn(provider);
    if ("error" in started) {
      setError(started.error ?? t("Failed to start login"));
      return;
    }
    if (!(await openInBrowser(started.url))) toast.error(t(BROWSER_FAILED_TEXT));
  };

  const sendCode = (type: "signup" | "reset_password") =>
    callAuthFunction("auth-send-otp", {
      email: email.trim(),
      type,
      ...(type === "signup" ? { password } : {}),
    });

  const submit = async () => {
    const needsCredentials = mode === "email-login" || mode === "email-signup";
    if (needsCredentials && (!email.trim() || !password.trim())) {
      return setError(t("Please enter email and password"));
    }
    switch (mode) {
      case "email-login":
        return run(signInWithPassword, "Sign in failed");
      case "email-signup":
        if (password.length < MIN_PASSWORD_LENGTH) {
          return setError(t("Password must be at least 6 characters"));
        }
        return run(async () => {
          await sendCode("signup");
          switchMode("verify-signup");
          setSuccess(t("A verification code has been sent to your email."));
        }, "Sign up failed");
      case "verify-signup":
        if (!code.trim()) return setError(t("Please enter the verification code"));
        return run(async () => {
          await callAuthFunction("auth-verify-otp", {
            email: email.trim(),
            code: code.trim(),
            type: "signup",
          });
          await signInWithPassword();
        }, "Verification failed");
      case "forgot-password":
        if (!email.trim()) return setError(t("Please enter your email"));
        return run(async () => {
          await sendCode("reset_password");
          switchMode("reset-code");
          setSuccess(t("If an account exists, a reset code has been sent."));
        }, "Request failed");
      case "reset-code":
        if (!code.trim()) return setError(t("Please enter the reset code"));
        if (newPassword.length < MIN_PASSWORD_LENGTH) {
          return setError(t("New password must be at least 6 characters"));
        }
        return run(async () => {
          await callAuthFunction("auth-verify-otp", {
            email: email.trim(),
            code: code.trim(),
            type: "reset_password",
            new_password: newPassword,
          });
          setSuccess(t("Password reset successfully!"));
          window.setTimeout(() => {
            setPassword("");
            setNewPassword("");
            switchMode("email-login");
            setSuccess(t("Password reset. You can now sign in."));
          }, RESET_RETURN_DELAY_MS);
        }, "Reset failed");
    }
  };

  const resend = () =>
    run(async () => {
      await sendCode(mode === "verify-signup" ? "signup" : "reset_password");
      setSuccess(t("A new code has been sent to your email."));
    }, "Failed to resend code");

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submit();
  };

  const emailField = (
    <input
      type="email"
      required
      autoFocus
      autoComplete="email"
      placeholder={t("Email address")}
      aria-label={t("Email address")}
      className="velka-input"
      value={email}
      onChange={(event) => setEmail(event.target.value)}
    />
  );
  const passwordField = (placeholder: string, value: string, set: (text: string) => void) => (
    <input
      type="password"
      required
      minLength={MIN_PASSWORD_LENGTH}
      autoComplete={mode === "email-login" ? "current-password" : "new-password"}
      placeholder={t(placeholder)}
      aria-label={t(placeholder)}
      className="velka-input"
      value={value}
      onChange={(event) => set(event.target.value)}
    />
  );
  const codeInput = (
    <input
      ref={codeField}
      type="text"
      inputMode="numeric"
      maxLength={CODE_LENGTH}
      autoComplete="one-time-code"
      placeholder={t("Enter 6-digit code")}
      aria-label={t("Enter 6-digit code")}
      className="velka-input text-center font-mono text-lg tracking-[0.4em] placeholder:font-sans placeholder:text-sm placeholder:tracking-normal"
      value={code}
      onChange={(event) => setCode(codeDigits(event.target.value))}
    />
  );

  const dragStrip = { [DRAG_REGION_ATTRIBUTE]: "" };
  const form = mode === "welcome" ? null : FORMS[mode];
  return (
    <div className="flex min-h-screen flex-col bg-background text-foreground">
      {isMacUserAgent && <div {...dragStrip} className="h-[52px] shrink-0" />}
      <main className="mx-auto flex w-full max-w-sm flex-1 flex-col justify-center gap-6 px-6 py-10">
        {form === null ? (
          <>
            <div className="flex flex-col items-center gap-3 text-center">
              <Logo lockup="vertical" scheme="secondary" variant={colorScheme} height={96} />
              <p className="text-sm text-foreground-secondary">{t("Your Personal AI Assistant")}</p>
            </div>
            <div className="flex flex-col gap-3">
              <button
                type="button"
                className={buttonClass({ variant: "surface", block: true })}
                onClick={() => void continueWith("google")}
              >
                <GoogleMark />
                {t("Continue with Google")}
              </button>
              <button
                type="button"
                className={buttonClass({ variant: "primary", block: true })}
                onClick={() => void continueWith("apple")}
              >
                <AppleMark />
                {t("Continue with Apple")}
              </button>
              <div className="flex items-center gap-3 text-xs text-foreground-tertiary">
                <hr className="flex-1 border-border" />
                {t("or")}
                <hr className="flex-1 border-border" />
              </div>
              <button
                type="button"
                className={buttonClass({ variant: "surface", block: true })}
                onClick={() => switchMode("email-login")}
              >
                {t("Continue with Email")}
              </button>
              <StatusLines error={error} />
            </div>
          </>
        ) : (
          <form className="flex flex-col gap-4" onSubmit={onSubmit}>
            <button
              type="button"
              className={buttonClass({ variant: "ghost", size: "sm" }, "self-start")}
              onClick={() => switchMode(form.back)}
            >
              <ArrowLeft size={16} aria-hidden="true" />
              {t("Back")}
            </button>
            <div className="flex flex-col gap-1">
              {isCodeMode(mode) && (
                <KeyRound size={28} className="mb-2 text-accent" aria-hidden="true" />
              )}
              <h1 className="font-heading text-2xl">{t(form.title)}</h1>
              <p className="text-sm text-foreground-secondary">{t(form.subtitle)}</p>
              {isCodeMode(mode) && <p className="text-sm font-medium break-all">{email}</p>}
            </div>
            {(mode === "email-login" || mode === "email-signup" || mode === "forgot-password") &&
              emailField}
            {mode === "email-login" && passwordField("Password", password, setPassword)}
            {mode === "email-signup" &&
              passwordField("Password (min 6 characters)", password, setPassword)}
            {isCodeMode(mode) && codeInput}
            {mode === "reset-code" &&
              passwordField("New password (min 6 characters)", newPassword, setNewPassword)}
            <StatusLines error={error} success={success} />
            <button
              type="submit"
              disabled={busy || (isCodeMode(mode) && code.length < CODE_LENGTH)}
              className={buttonClass({ variant: "primary", block: true })}
            >
              {busy ? (
                <LoaderCircle size={18} className="animate-spin" aria-label={t(form.submit)} />
              ) : (
                <>
                  {t(form.submit)}
                  <ArrowRight size={16} aria-hidden="true" />
                </>
              )}
            </button>
            {mode === "email-login" && (
              <div className="flex flex-col items-center gap-2">
                <LinkButton onClick={() => switchMode("forgot-password")}>
                  {t("Forgot password?")}
                </LinkButton>
                <p className="text-sm text-foreground-secondary">
                  {t("Don't have an account?")}{" "}
                  <LinkButton onClick={() => switchMode("email-signup")}>{t("Sign Up")}</LinkButton>
                </p>
              </div>
            )}
            {mode === "email-signup" && (
              <p className="text-center text-sm text-foreground-secondary">
                {t("Already have an account?")}{" "}
                <LinkButton onClick={() => switchMode("email-login")}>{t("Sign In")}</LinkButton>
              </p>
            )}
            {isCodeMode(mode) && (
              <button
                type="button"
                disabled={busy}
                className="text-sm text-foreground-secondary hover:underline disabled:opacity-50"
                onClick={() => void resend()}
              >
                {t("Didn't get the code? Resend")}
              </button>
            )}
          </form>
        )}
      </main>
    </div>
  );
}
