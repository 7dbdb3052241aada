// The stand-in body of a page whose module is not built yet: its title and a note saying so.
import { useTranslation } from "react-i18next";

export interface PlaceholderPageProps {
  /** The page's component name, for tests and for whoever builds it. */
  page: string;
  /** A translation key naming the page. */
  title: string;
  detail?: string;
}

export function PlaceholderPage({ page, title, detail }: PlaceholderPageProps) {
  const { t } = useTranslation();
  return (
    <section data-page={page} className="mx-auto flex w-full max-w-2xl flex-col gap-2 px-6 py-8">
      <h1 className="font-heading text-2xl">{t(title)}</h1>
      {detail && <p className="text-sm text-foreground-secondary">{detail}</p>}
      <p className="text-sm text-foreground-tertiary">This page is not built yet.</p>
    </section>
  );
}
