// The head of a settings sub-page: a back button to the settings page and the title.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { IconButton } from "../../platform/ui/IconButton";

export const SETTINGS_PATH = "/settings";

export function SettingsBackButton() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <IconButton
      label={t("Back")}
      icon={ArrowLeft}
      size={18}
      className="-ml-1.5 self-start"
      onClick={() => void navigate(SETTINGS_PATH)}
    />
  );
}

export function SubpageHeader({ title, intro }: { title: ReactNode; intro: ReactNode }) {
  return (
    <header className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <SettingsBackButton />
        <h1 className="font-heading text-2xl">{title}</h1>
      </div>
      <p className="text-sm text-foreground-secondary">{intro}</p>
    </header>
  );
}

/** The scrolling column every account sub-page sits in. */
export function SubpageFrame({ page, children }: { page: string; children: ReactNode }) {
  return (
    <section
      data-page={page}
      className="mx-auto flex w-full max-w-2xl flex-col gap-6 px-4 py-6 sm:px-6 sm:py-8"
    >
      {children}
    </section>
  );
}
