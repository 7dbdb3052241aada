// "/integrations": the integrations still to come, and a way to ask for one.
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { AppIcon, AppRow, IntegrationPage, ListSection, PageHead } from "./integration-parts";

export const COMING_SOON_INTEGRATIONS = [
  {
    id: "slack",
    name: "Slack",
    description: "Post summaries and action items to channels",
    icon: "slack-icon.png",
  },
  {
    id: "notion",
    name: "Notion",
    description: "Sync meeting notes to your workspace",
    icon: "notion-icon.png",
  },
] as const;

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
        {COMING_SOON_INTEGRATIONS.map((entry) => (
          <AppRow
            key={entry.id}
            icon={<AppIcon file={entry.icon} />}
            name={t(entry.name)}
            line={t(entry.description)}
            trailing={<span className="velka-badge shrink-0">{t("Soon")}</span>}
            onClick={() => alert(t("{{name}} integration is coming soon.", { name: entry.name }))}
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
