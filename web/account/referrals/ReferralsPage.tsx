// "/settings/invite": the user's invite link, to copy or share, and the Velka Cash it has earned.
import { Check, ExternalLink, Gift, RefreshCw, Share2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { openExternalUrl } from "../../platform/native/open-external";
import { buttonClass } from "../../platform/ui/classes";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { writeClipboardText } from "../shared/clipboard";
import { SettingsBackButton, SubpageFrame } from "../shared/SubpageHeader";
import { useFlash } from "../shared/use-flash";
import { useLoadFor } from "../shared/use-load-for";
import {
  fetchReferralInfo,
  formatCents,
  REFERRAL_WEB_PAGE,
  shareThroughSheet,
  type ReferralInfo,
} from "./referrals";

const COPIED_MS = 2000;

export function ReferralsPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [info, setInfo] = useState<ReferralInfo | null>(null);
  const [loading, setLoading] = useState(true);
  const [fetching, setFetching] = useState(true);
  const [copied, flashCopied] = useFlash(COPIED_MS);
  const link = info?.link || null;
  const webAppHost = new URL(REFERRAL_WEB_PAGE).host;

  // A failed call keeps the amounts an earlier answer gave.
  const apply = (answer: ReferralInfo | null) => {
    if (answer) setInfo(answer);
    setFetching(false);
    setLoading(false);
  };
  useLoadFor(user, fetchReferralInfo, apply);
  const retry = async () => {
    setFetching(true);
    apply(await fetchReferralInfo());
  };

  const copy = async (text: string) => {
    if (await writeClipboardText(text)) flashCopied();
  };

  const share = async () => {
    if (!link) return;
    const text = t("Get $10 off a Velka device with my link: {{link}}", { link });
    if (!(await shareThroughSheet(text))) await copy(text);
  };

  const header = (
    <header className="flex flex-col gap-3">
      <SettingsBackButton />
      <div className="flex items-center gap-3">
        <span className="flex h-11 w-11 shrink-0 items-center justify-center rounded-full bg-background-secondary">
          <Gift size={22} aria-hidden="true" />
        </span>
        <h1 className="font-heading text-2xl leading-tight">
          {t("Love Velka?")}
          <br />
          {t("Refer friends, get rewarded")}
        </h1>
      </div>
    </header>
  );

  if (loading) {
    return (
      <SubpageFrame page="ReferralsPage">
        {header}
        <ContentSpinner />
      </SubpageFrame>
    );
  }

  const pending = info?.pending_cents ?? 0;
  return (
    <SubpageFrame page="ReferralsPage">
      {header}
      <section className="velka-card flex flex-col gap-3" aria-label={t("Your invite link")}>
        <h2 className="text-base font-semibold">{t("Your invite link")}</h2>
        <p className="text-sm text-foreground-secondary">
          {t("Friends get $10 off a device. You earn $15 in Velka Cash when their order clears.")}
        </p>
        <div className="flex items-center gap-2">
          <p
            data-testid="invite-link"
            className="min-w-0 flex-1 truncate rounded-lg bg-background-secondary px-3 py-2.5 font-mono text-sm"
          >
            {link ??
              (fetching ? t("Generating your link…") : t("Couldn't create your invite link."))}
          </p>
          <button
            type="button"
            className={buttonClass({ variant: "secondary", size: "sm" }, "shrink-0")}
            disabled={!link}
            onClick={() => link && void copy(link)}
          >
            {copied ? (
              <>
                <Check size={16} aria-hidden="true" />
                {t("Copied")}
              </>
            ) : (
              t("Copy")
            )}
          </button>
        </div>
        {link || fetching ? (
          <button
            type="button"
            className={buttonClass({ block: true })}
            disabled={!link}
            onClick={() => void share()}
          >
            <Share2 size={16} aria-hidden="true" />
            {t("Share link")}
          </button>
        ) : (
          <button
            type="button"
            className={buttonClass({ block: true })}
            onClick={() => void retry()}
          >
            <RefreshCw size={16} aria-hidden="true" />
            {t("Retry")}
          </button>
        )}
      </section>

      <section className="velka-card flex flex-col gap-3" aria-label={t("Velka Cash")}>
        <div className="flex items-baseline justify-between gap-2">
          <h2 className="text-base font-semibold">{t("Velka Cash")}</h2>
          {pending > 0 && (
            <span className="text-xs text-foreground-secondary">
              {t("{{amount}} pending", { amount: formatCents(pending) })}
            </span>
          )}
        </div>
        <p data-testid="available-cash" className="font-heading text-4xl">
          {formatCents(info?.available_cents)}
        </p>
        <p className="text-sm text-foreground-secondary">
          {t("Velka Cash is redeemed on the Velka web app at {{host}}.", { host: webAppHost })}
        </p>
        <button
          type="button"
          className={buttonClass({ variant: "secondary", block: true })}
          onClick={() => void openExternalUrl(REFERRAL_WEB_PAGE)}
        >
          <ExternalLink size={16} aria-hidden="true" />
          {t("Redeem at")} {webAppHost}
        </button>
      </section>
    </SubpageFrame>
  );
}
