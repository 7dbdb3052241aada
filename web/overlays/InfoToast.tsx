// The information toast: a heading and an optional line under it; it goes away by itself.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { ToastCard, ToastNote, ToastTitle } from "./ToastCard";
import { infoToastParams } from "./toast-params";
import { useSelfClose } from "./use-self-close";

/** The longest delay a timer keeps; longer ones would fire at once. */
const MAX_TIMER_DELAY_MS = 2 ** 31 - 1;

export default function InfoToast() {
  const { t } = useTranslation();
  const [params] = useState(() => infoToastParams(new URLSearchParams(window.location.search)));
  const close = useSelfClose("[InfoToast]");

  useEffect(() => {
    const timer = setTimeout(() => void close(), Math.min(params.durationMs, MAX_TIMER_DELAY_MS));
    return () => clearTimeout(timer);
  }, [close, params.durationMs]);

  return (
    <ToastCard
      variant="info"
      role="status"
      dismissLabel={t("Dismiss")}
      onDismiss={() => void close()}
    >
      <ToastTitle lines={2}>{params.title === null ? "Velka" : t(params.title)}</ToastTitle>
      {params.body && <ToastNote>{t(params.body)}</ToastNote>}
    </ToastCard>
  );
}
