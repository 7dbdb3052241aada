// "/integrations": the notes applications notes export to, each leading to the notes-apps page
// that connects it, and a way to ask for another.
import { ChevronRight } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { AppIcon, AppRow, IntegrationPage, ListSection, PageHead } from "./integration-parts";
import { NOTES_APPS } from "./notes-export-service";

export function IntegrationsPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <IntegrationPage page="IntegrationsPage">
      <PageHead
        back={t("Settings")}
        backTo="/settings"
        title={t("Integrations")}
        line={t("Push action items, summaries, and notes to your favorite tools.")}
      />
      <ListSection title={t("Integrations")}>
        {NOTES_APPS.map(({ id, name, line }) => (
          <AppRow
            key={id}
            icon={<AppIcon file={`${id}-icon.png`} name={t(name)} />}
            name={t(name)}
            line={t(line)}
            trailing={
              <ChevronRight
                size={16}
                aria-hidden="true"
                className="shrink-0 text-foreground-tertiary"
              />
            }
            onClick={() => void navigate("/notion")}
          />
        ))}
      </ListSection>
      <ListSection title={t("Don't see yours?")}>
        <AppRow
          name={t("Request an Integration")}
          line={t("Let us know which tools you'd like to connect")}
          onClick={() => void navigate("/feedback")}
        />
      </ListSection>
    </IntegrationPage>
  );
}
