// Keeps a page's render failure inside the page: the failure is logged and a short notice with
// Reload takes the page's place, while the frame around it stays usable.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "./classes";

export const PAGE_FAILED = "Something went wrong on this page.";

function PageErrorNotice() {
  const { t } = useTranslation();
  return (
    <section
      role="alert"
      data-page="page-error"
      className="mx-auto flex w-full max-w-md flex-col items-center gap-4 px-6 py-16 text-center"
    >
      <p className="text-sm text-foreground-secondary">{t(PAGE_FAILED)}</p>
      <button
        type="button"
        className={buttonClass({ size: "sm" })}
        onClick={() => window.location.reload()}
      >
        {t("Reload")}
      </button>
    </section>
  );
}

export interface PageErrorBoundaryProps {
  /** Names the page in the log line. */
  page: string;
  children: ReactNode;
}

export class PageErrorBoundary extends Component<PageErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`[page] ${this.props.page} failed to render:`, error, info.componentStack);
  }

  render() {
    return this.state.failed ? <PageErrorNotice /> : this.props.children;
  }
}
