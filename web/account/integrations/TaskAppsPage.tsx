// "/reminders": the task applications: connecting and disconnecting them, the default one that
// the action items' quick "Add" uses, and Linear's team.
import { Check, ListChecks } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../platform/auth/AuthProvider";
import { TASK_OAUTH_CALLBACK } from "../../platform/auth/deep-link-handler";
import type { TaskCallback } from "../../platform/auth/deep-link-parsing";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { Dialog } from "../../platform/ui/Dialog";
import { buttonClass } from "../../platform/ui/classes";
import { getUserSettings, updateUserSettings } from "../user-settings";
import {
  AppIcon,
  AppRow,
  IntegrationPage,
  ListSection,
  openSignInPage,
  PageHead,
  RowSpinner,
  useWindowEvent,
} from "./integration-parts";
import {
  firstConnectedTaskApp,
  TASK_APPS,
  taskAppService,
  type LinearTeam,
  type TaskApp,
} from "./task-apps";

type Team = { id: string; name: string } | null;

interface LoadedApps {
  macAvailable: boolean;
  connected: Set<string>;
  connectionIds: Record<string, string>;
  team: Team;
  defaultProvider: string | null;
}

async function loadApps(): Promise<LoadedApps> {
  const macAvailable = await taskAppService.isRemindersAvailable();
  const connected = new Set<string>();
  const connectionIds: Record<string, string> = {};
  let team: Team = null;
  if (macAvailable && taskAppService.isAppleRemindersConnected()) connected.add("apple_reminders");
  if (
    macAvailable &&
    taskAppService.isThingsConnected() &&
    (await taskAppService.isThingsInstalled())
  ) {
    connected.add("things");
  }
  for (const connection of await taskAppService.listTaskConnections()) {
    connected.add(connection.provider);
    connectionIds[connection.provider] = connection.id;
    if (connection.provider === "linear" && connection.target_team_id) {
      team = { id: connection.target_team_id, name: connection.target_team_name ?? "" };
    }
  }
  let defaultProvider = (await getUserSettings()).defaultTaskProvider || null;
  if (!defaultProvider && connected.size > 0) {
    defaultProvider = firstConnectedTaskApp(connected);
    void updateUserSettings({ defaultTaskProvider: defaultProvider });
  }
  return { macAvailable, connected, connectionIds, team, defaultProvider };
}

function disconnectMessage(app: TaskApp): [string, Record<string, string>?] {
  if (app.id === "apple_reminders") {
    return ["Disconnect Apple Reminders? Velka will stop adding actions here."];
  }
  if (app.id === "things") return ["Disconnect Things? Velka will stop adding actions here."];
  if (app.id === "linear") return ["Disconnect Linear? Velka will stop creating issues there."];
  return ["Disconnect {{name}}? Velka will stop adding actions to {{name}}.", { name: app.name }];
}

export function TaskAppsPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [macAvailable, setMacAvailable] = useState(false);
  const [connected, setConnected] = useState<Set<string>>(new Set());
  const [connectionIds, setConnectionIds] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState<string | null>(null);
  const [defaultProvider, setDefaultProvider] = useState<string | null>(null);
  const [team, setTeam] = useState<Team>(null);
  const [teams, setTeams] = useState<LinearTeam[]>([]);
  const [teamsLoading, setTeamsLoading] = useState(false);
  const [chooserOpen, setChooserOpen] = useState(false);
  const [confirming, setConfirming] = useState<TaskApp | null>(null);

  useEffect(() => {
    if (!user) return;
    let current = true;
    const load = () =>
      void loadApps().then((loaded) => {
        if (!current) return;
        setMacAvailable(loaded.macAvailable);
        setConnected(loaded.connected);
        setConnectionIds(loaded.connectionIds);
        setTeam(loaded.team);
        setDefaultProvider(loaded.defaultProvider);
      });
    load();
    window.addEventListener("focus", load);
    return () => {
      current = false;
      window.removeEventListener("focus", load);
    };
  }, [user]);

  const chooseDefault = async (id: string) => {
    const previous = defaultProvider;
    setDefaultProvider(id);
    const { error } = await updateUserSettings({ defaultTaskProvider: id });
    if (error) {
      setDefaultProvider(previous);
      alert(t("Failed to update your default task app."));
    }
  };

  const markConnected = (id: string) => {
    setConnected((before) => new Set(before).add(id));
    if (!defaultProvider) void chooseDefault(id);
  };

  useWindowEvent<TaskCallback>(TASK_OAUTH_CALLBACK, ({ provider, code }) => {
    setBusy(provider);
    void taskAppService.connectTaskApp(provider, code).then(({ connection, error }) => {
      setBusy(null);
      if (error || !connection) {
        alert(error?.message || t("Couldn't connect. Please try again."));
        return;
      }
      setConnectionIds((before) => ({ ...before, [provider]: connection.id }));
      if (provider === "linear" && connection.target_team_id) {
        setTeam({ id: connection.target_team_id, name: connection.target_team_name ?? "" });
      }
      markConnected(provider);
    });
  });

  const connectMacApp = async (app: TaskApp) => {
    setBusy(app.id);
    try {
      if (app.id === "apple_reminders") {
        await taskAppService.addTaskToReminders({
          title: t("Velka connected"),
          notes: t("Velka can now add your action items here. You can delete this reminder."),
          dueIso: null,
          urgency: null,
        });
        taskAppService.setAppleRemindersConnected(true);
        markConnected(app.id);
      } else if (!(await taskAppService.isThingsInstalled())) {
        alert(t("Things isn't installed. Install Things for Mac, then try again."));
      } else {
        await taskAppService.probeThings();
        taskAppService.setThingsConnected(true);
        markConnected(app.id);
      }
    } catch {
      alert(
        app.id === "apple_reminders"
          ? t(
              "Couldn't connect to Apple Reminders. Grant access in System Settings → Privacy & Security → Reminders (and Automation), then try again.",
            )
          : t(
              "Couldn't connect to Things. Grant access in System Settings → Privacy & Security → Automation, then try again.",
            ),
      );
    } finally {
      setBusy(null);
    }
  };

  const connect = async (app: TaskApp) => {
    if (app.macOnly) {
      if (!macAvailable) {
        alert(
          app.id === "things"
            ? t("Things is only available on macOS.")
            : t("Apple Reminders is only available on macOS."),
        );
        return;
      }
      await connectMacApp(app);
      return;
    }
    setBusy(app.id);
    if (!(await openSignInPage(taskAppService.buildTaskAuthUrl(app.id)))) {
      setBusy(null);
      alert(t("Couldn't open the sign-in page."));
    }
  };

  const disconnect = async (app: TaskApp) => {
    setConfirming(null);
    setBusy(app.id);
    const connectionId = connectionIds[app.id];
    if (app.isCloud && connectionId) {
      const { error } = await taskAppService.disconnectTaskApp(connectionId);
      if (error) {
        setBusy(null);
        alert(error.message);
        return;
      }
    }
    if (app.id === "apple_reminders") taskAppService.setAppleRemindersConnected(false);
    if (app.id === "things") taskAppService.setThingsConnected(false);
    setBusy(null);
    if (app.id === "linear") setTeam(null);
    const remaining = new Set(connected);
    remaining.delete(app.id);
    setConnected(remaining);
    setConnectionIds(({ [app.id]: _removed, ...rest }) => rest);
    if (defaultProvider === app.id) {
      const next = firstConnectedTaskApp(remaining, app.id);
      setDefaultProvider(next);
      void updateUserSettings({ defaultTaskProvider: next });
    }
  };

  const openTeams = async () => {
    const connectionId = connectionIds.linear;
    if (!connectionId) return;
    setTeamsLoading(true);
    const { teams: listed, error } = await taskAppService.listLinearTeams(connectionId);
    setTeamsLoading(false);
    if (error) {
      alert(error.message);
      return;
    }
    setTeams(listed);
    setChooserOpen(true);
  };

  const pickTeam = async (picked: LinearTeam) => {
    const previous = team;
    setTeam({ id: picked.id, name: picked.name });
    setChooserOpen(false);
    const { error } = await taskAppService.setLinearTeam(
      connectionIds.linear,
      picked.id,
      picked.name,
    );
    if (error) {
      setTeam(previous);
      alert(error.message);
    }
  };

  const statusLine = (app: TaskApp) => {
    if (!connected.has(app.id)) {
      return app.isIssueTracker
        ? t("Create issues in {{name}} from your actions", { name: app.name })
        : t("Push tasks to this app");
    }
    if (app.isIssueTracker) {
      return team?.name ? t("Connected · {{name}}", { name: team.name }) : t("Connected");
    }
    return app.isCloud ? t("Connected") : t("Connected on this Mac");
  };

  const connectedApps = TASK_APPS.filter((app) => connected.has(app.id));
  const listed = TASK_APPS.filter((app) => !app.macOnly || macAvailable);
  const [confirmText, confirmValues] = confirming ? disconnectMessage(confirming) : [""];

  return (
    <IntegrationPage page="TaskAppsPage">
      <PageHead
        back={t("Settings")}
        backTo="/settings"
        title={t("Task Management")}
        line={t("Push your action items to a task app or file them as issues with one tap.")}
      />
      {connectedApps.length > 0 && (
        <ListSection
          title={t("Default app")}
          footer={t(
            "The default app is used by the quick “Add” button on each action. Your choice syncs across your devices.",
          )}
        >
          {connectedApps.map((app) => (
            <AppRow
              key={app.id}
              icon={<AppIcon file={app.iconFile} name={t(app.name)} />}
              name={t(app.name)}
              trailing={
                defaultProvider === app.id ? (
                  <Check size={16} aria-label={t("Default")} className="shrink-0 text-accent" />
                ) : undefined
              }
              onClick={() => void chooseDefault(app.id)}
            />
          ))}
        </ListSection>
      )}
      <ListSection title={t("Task apps")}>
        {listed.map((app) => (
          <AppRow
            key={app.id}
            icon={<AppIcon file={app.iconFile} name={t(app.name)} />}
            name={t(app.name)}
            line={statusLine(app)}
            disabled={busy === app.id}
            trailing={
              busy === app.id ? (
                <RowSpinner />
              ) : connected.has(app.id) ? (
                <span className="shrink-0 text-sm text-error">{t("Disconnect")}</span>
              ) : (
                <span aria-hidden="true" className="shrink-0 text-lg text-foreground-tertiary">
                  +
                </span>
              )
            }
            onClick={() => (connected.has(app.id) ? setConfirming(app) : void connect(app))}
          />
        ))}
      </ListSection>
      {connected.has("linear") && (
        <ListSection title={t("Linear team")}>
          <AppRow
            icon={<ListChecks size={18} aria-hidden="true" className="shrink-0" />}
            name={t("Target team")}
            line={team?.name || t("Choose a team")}
            trailing={teamsLoading ? <RowSpinner /> : undefined}
            onClick={() => void openTeams()}
          />
        </ListSection>
      )}
      {chooserOpen && (
        <Dialog
          title={t("Choose team")}
          onBackdrop={() => setChooserOpen(false)}
          onEscape={() => setChooserOpen(false)}
        >
          <p className="text-sm text-foreground-secondary">
            {t("Issues from your actions will be filed into this team.")}
          </p>
          <div className="mt-3 flex flex-col divide-y divide-border">
            {teams.length === 0 && (
              <p className="py-3 text-sm text-foreground-secondary">{t("No teams found.")}</p>
            )}
            {teams.map((candidate) => (
              <AppRow
                key={candidate.id}
                name={candidate.name}
                line={candidate.key}
                trailing={
                  team?.id === candidate.id ? (
                    <Check size={16} aria-label={t("Chosen")} className="shrink-0 text-accent" />
                  ) : undefined
                }
                onClick={() => void pickTeam(candidate)}
              />
            ))}
          </div>
          <div className="mt-4 flex justify-end">
            <button
              type="button"
              className={buttonClass({ variant: "secondary", size: "sm" })}
              onClick={() => setChooserOpen(false)}
            >
              {t("Cancel")}
            </button>
          </div>
        </Dialog>
      )}
      <ConfirmDialog
        open={confirming !== null}
        title={t("Disconnect")}
        message={t(confirmText, confirmValues)}
        confirmLabel={t("Disconnect")}
        cancelLabel={t("Cancel")}
        onConfirm={() => confirming && void disconnect(confirming)}
        onCancel={() => setConfirming(null)}
      />
    </IntegrationPage>
  );
}
