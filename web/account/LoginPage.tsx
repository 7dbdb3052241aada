// The sign-in page: Google or Apple through the system browser, or e-mail and password.
import { ArrowLeft, ArrowRight, LoaderCircle } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { OAUTH_CALLBACK_ERROR } from "../platform/auth/deep-link-handler";
import type { OAuthErrorDetail } from "../platform/auth/deep-link-parsing";
import { startProviderSignIn, type SignInProvider } from "../platform/auth/sign-in";
import { openExternalUrl } from "../platform/native/open-external";
import { DRAG_REGION_ATTRIBUTE } from "../platform/native";
import { isMacUserAgent } from "../platform/flags";
import { useTheme } from "../platform/providers/ThemeProvider";
import { serviceClient } from "../platform/service";
import { buttonClass } from "../platform/ui/classes";
import { Logo } from "../platform/ui/Logo";
import { AppleMark, GoogleMark } from "./provider-marks";
import { describeSignInError } from "./sign-in-errors";

type LoginMode = "welcome" | "email-login";

function ErrorLine({ text }: { text: string }) {
  return text ? (
    <p role="alert" className="text-sm text-error">
      {text}
    </p>
  ) : null;
}

export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { colorScheme } = useTheme();
  const [mode, setMode] = useState<LoginMode>("welcome");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const onCallbackError = (event: Event) => {
      const detail = (event as CustomEvent<OAuthErrorDetail>).detail;
      setError(detail?.description || detail?.error || t("Sign in was cancelled."));
    };
    window.addEventListener(OAUTH_CALLBACK_ERROR, onCallbackError);
    return () => window.removeEventListener(OAUTH_CALLBACK_ERROR, onCallbackError);
  }, [t]);

  const switchMode = (next: LoginMode) => {
    setError("");
    setMode(next);
  };

  const continueWith = async (provider: SignInProvider) => {
    setError("");
    const started = await startProviderSignIn(provider);
    if ("error" in started) {
      setError(started.error ?? t("Failed to start login"));
      return;
    }
    await openExternalUrl(started.url);
  };

  const signIn = async (event: FormEvent) => {
    event.preventDefault();
    if (!email.trim() || !password.trim()) {
      setError(t("Please enter email and password"));
      return;
    }
    setError("");
    setBusy(true);
    try {
      await serviceClient.auth.signOut({ scope: "local" });
      const { error: failure } = await serviceClient.auth.signInWithPassword({ email, password });
      if (failure) throw failure;
      void navigate("/", { replace: true });
    } catch (failure) {
      setError(t(describeSignInError(failure, "Sign in failed")));
    } finally {
      setBusy(false);
    }
  };

  const dragStrip = { [DRAG_REGION_ATTRIBUTE]: "" };
  return (
    <div className="flex min-h-screen flex-col bg-background text-foreground">
      {isMacUserAgent && <div {...dragStrip} className="h-[52px] shrink-0" />}
      <main className="mx-auto flex w-full max-w-sm flex-1 flex-col justify-center gap-6 px-6 py-10">
        {mode === "welcome" ? (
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
              <ErrorLine text={error} />
            </div>
          </>
        ) : (
          <form className="flex flex-col gap-4" onSubmit={(event) => void signIn(event)}>
            <button
              type="button"
              className={buttonClass({ variant: "ghost", size: "sm" }, "self-start")}
              onClick={() => switchMode("welcome")}
            >
              <ArrowLeft size={16} aria-hidden="true" />
              {t("Back")}
            </button>
            <div>
              <h1 className="font-heading text-2xl">{t("Sign in")}</h1>
              <p className="text-sm text-foreground-secondary">{t("Sign in with your email")}</p>
            </div>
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
            <input
              type="password"
              required
              minLength={6}
              autoComplete="current-password"
              placeholder={t("Password")}
              aria-label={t("Password")}
              className="velka-input"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
            <ErrorLine text={error} />
            <button
              type="submit"
              disabled={busy}
              className={buttonClass({ variant: "primary", block: true })}
            >
              {busy ? (
                <LoaderCircle size={18} className="animate-spin" aria-label={t("Sign In")} />
              ) : (
                <>
                  {t("Sign In")}
                  <ArrowRight size={16} aria-hidden="true" />
                </>
              )}
            </button>
          </form>
        )}
      </main>
    </div>
  );
}
