// "/settings": one scrolling column of sections whose cards edit the user's settings row, this
// device's system-audio preference, run engine commands and the updater, or lead to sub-pages.
import {
  Bell,
  BookText,
  Bot,
  Calendar,
  Cloud,
  CloudOff,
  Code,
  FileText,
  FolderOpen,
  Gift,
  HardDrive,
  Languages,
  LifeBuoy,
  LoaderCircle,
  LogOut,
  Mail,
  MessageSquare,
  NotebookPen,
  Play,
  Share2,
  ShieldOff,
  Square,
  SquareCheck,
  User,
  AtSign,
  Users,
  Webhook,
  type LucideIcon,
} from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { isMacUserAgent, isWindowsUserAgent } from "../../platform/flags";
import { openExternalUrl } from "../../platform/native/open-external";
import { useLanguage } from "../../platform/providers/LanguageProvider";
import { useTheme, type ThemeMode } from "../../platform/providers/ThemeProvider";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { SocialIcon } from "../../platform/ui/SocialIcon";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { ToggleSwitch } from "../assistant/ToggleSwitch";
import { SubpageFrame } from "../shared/SubpageHeader";
import { AUDIO_STORAGE_MODES, isDeviceOnlyMode, type AudioStorageMode } from "../user-settings";
import { accountService } from "./account-service";
import { AboutCard } from "./AboutCard";
import { InterfaceLanguagePicker } from "./InterfaceLanguagePicker";
import { ModelPicker } from "../../notes/chat/ModelPicker";
import { clearPreferenceCache } from "./preference-caches";
import { SegmentedChoice, SettingLink, SettingRow, SettingsSection } from "./setting-cards";
import { openRecordingsFolder } from "./settings-commands";
import {
  DisplayNameDialog,
  GlossaryDialog,
  StorageModeDialog,
  UsernameDialog,
} from "./settings-dialogs";
import { STORAGE_MODE_OPTIONS, usernameSaveError } from "./settings-texts";
import { SOCIAL_LINKS } from "./social-links";
import { SummaryLanguagePicker } from "./SummaryLanguagePicker";
import { SystemAudioCard } from "./SystemAudioCard";
import { storedFlag, storedText, useSettingsRow, type StoredRow } from "./use-settings-row";

interface SettingsValues {
  [column: string]: string | boolean | null;
  display_name: string | null;
  username: string | null;
  auto_transcribe: boolean;
  auto_record_on_meeting_start: boolean;
  auto_stop_immediately_on_meeting_end: boolean;
  auto_share_meeting_notes: boolean;
  audio_storage_mode: AudioStorageMode;
  chat_model: string;
  summary_model: string;
  summary_language: string;
  vocabulary: string | null;
}

function settingsFrom(row: StoredRow): SettingsValues {
  const text = (column: string) => (typeof row?.[column] === "string" ? String(row[column]) : null);
  const mode = row?.audio_storage_mode;
  return {
    display_name: text("display_name"),
    username: text("username"),
    auto_transcribe: storedFlag(row, "auto_transcribe", true),
    auto_record_on_meeting_start: storedFlag(row, "auto_record_on_meeting_start", false),
    auto_stop_immediately_on_meeting_end: storedFlag(
      row,
      "auto_stop_immediately_on_meeting_end",
      false,
    ),
    auto_share_meeting_notes: storedFlag(row, "auto_share_meeting_notes", false),
    audio_storage_mode: AUDIO_STORAGE_MODES.includes(mode as AudioStorageMode)
      ? (mode as AudioStorageMode)
      : "cloud_and_local",
    chat_model: storedText(row, "chat_model", "auto"),
    summary_model: storedText(row, "summary_model", "auto"),
    summary_language: storedText(row, "summary_language", "Auto"),
    vocabulary: text("vocabulary"),
  };
}

const MODE_ICONS: Record<AudioStorageMode, LucideIcon> = {
  cloud_and_local: Cloud,
  cloud_only: CloudOff,
  local_only: HardDrive,
  none: ShieldOff,
};

const THEMES: Array<[ThemeMode, string]> = [
  ["light", "Light"],
  ["system", "System"],
  ["dark", "Dark"],
];

type OpenDialog = "displayName" | "username" | "glossary" | "delete" | null;

export function SettingsPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user, signOut } = useAuth();
  const { themeMode, setThemeMode } = useTheme();
  const { language, setLanguage } = useLanguage();
  const { loading, values, save, write } = useSettingsRow("*", settingsFrom);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [pendingMode, setPendingMode] = useState<"local_only" | "none" | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const meetingCards = isMacUserAgent || isWindowsUserAgent;

  if (loading) {
    return (
      <div data-page="SettingsPage" className="flex flex-1">
        <ContentSpinner />
      </div>
    );
  }

  const deviceOnly = isDeviceOnlyMode(values.audio_storage_mode);
  const flip = (column: string, clearsMeetingCache = false) => {
    if (clearsMeetingCache) clearPreferenceCache("meeting");
    void save({ [column]: !values[column] });
  };
  const chooseMode = (mode: AudioStorageMode) => {
    if (mode === values.audio_storage_mode) return;
    if (mode === "local_only" || mode === "none") setPendingMode(mode);
    else void save({ audio_storage_mode: mode });
  };
  const switchMode = () => {
    if (!pendingMode) return;
    void save({
      audio_storage_mode: pendingMode,
      ...(values.auto_transcribe ? {} : { auto_transcribe: true }),
    });
    setPendingMode(null);
  };
  const deleteAccount = async () => {
    setDeleting(true);
    setDeleteError(null);
    const { error } = await accountService.deleteAccount();
    setDeleting(false);
    if (error) {
      setDeleteError(t(error.message || "Failed to delete account. Please try again."));
      return;
    }
    setDialog(null);
    void navigate("/login", { replace: true });
  };
  const go = (to: string) => () => void navigate(to);
  const notSet = t("Not set");
  const mode = STORAGE_MODE_OPTIONS[values.audio_storage_mode];

  return (
    <SubpageFrame page="SettingsPage">
      <h1 className="font-heading text-2xl">{t("Settings")}</h1>

      <SettingsSection title={t("Account")}>
        <SettingRow icon={Mail} title={t("Email")} line={user?.email} />
        <SettingLink
          icon={User}
          title={t("Display Name")}
          value={values.display_name || notSet}
          onClick={() => setDialog("displayName")}
        />
        <SettingLink
          icon={AtSign}
          title={t("Username")}
          value={values.username ? `@${values.username}` : notSet}
          onClick={() => setDialog("username")}
        />
        <SettingLink
          icon={Gift}
          title={t("Referrals & Velka Cash")}
          line={t("Share your link and earn Velka Cash")}
          onClick={go("/settings/invite")}
        />
      </SettingsSection>

      <SettingsSection title={t("Recording & Notes")}>
        <SettingRow
          icon={FileText}
          title={t("Auto Transcribe")}
          line={t("Automatically transcribe new recordings as soon as they finish.")}
          dimmed={deviceOnly}
          badge={deviceOnly ? t("Required") : undefined}
        >
          <ToggleSwitch
            label={t("Auto Transcribe")}
            checked={values.auto_transcribe}
            disabled={deviceOnly}
            onChange={() => flip("auto_transcribe")}
          />
        </SettingRow>
        {meetingCards && (
          <>
            <SettingRow
              icon={Play}
              title={t("Automatically start recording")}
              line={t("Start a note as soon as Velka detects a meeting")}
            >
              <ToggleSwitch
                label={t("Automatically start recording")}
                checked={values.auto_record_on_meeting_start}
                onChange={() => flip("auto_record_on_meeting_start", true)}
              />
            </SettingRow>
            <SettingRow
              icon={Square}
              title={t("Automatically stop recording")}
              line={t("Stop the note as soon as the meeting ends")}
            >
              <ToggleSwitch
                label={t("Automatically stop recording")}
                checked={values.auto_stop_immediately_on_meeting_end}
                onChange={() => flip("auto_stop_immediately_on_meeting_end", true)}
              />
            </SettingRow>
          </>
        )}
        <SettingRow
          icon={Share2}
          title={t("Auto-share notes")}
          line={t("Email attendees when a note with a linked meeting is ready")}
        >
          <ToggleSwitch
            label={t("Auto-share notes")}
            checked={values.auto_share_meeting_notes}
            onChange={() => flip("auto_share_meeting_notes")}
          />
        </SettingRow>
        {meetingCards && <SystemAudioCard />}
        <div className="flex flex-col gap-3 px-4 py-3">
          <div className="flex items-center gap-3">
            <HardDrive size={18} aria-hidden="true" className="text-foreground-secondary" />
            <div className="flex flex-col">
              <span className="text-sm font-medium">{t("Audio Retention")}</span>
              <span className="text-sm text-foreground-secondary">
                {t("Where recordings are kept after upload.")}
              </span>
            </div>
          </div>
          <div
            role="radiogroup"
            aria-label={t("Audio retention mode")}
            className="flex gap-2 self-start rounded-lg bg-background-secondary p-1"
          >
            {AUDIO_STORAGE_MODES.map((option) => {
              const Icon = MODE_ICONS[option];
              const selected = option === values.audio_storage_mode;
              const title = t(STORAGE_MODE_OPTIONS[option].title);
              return (
                <button
                  key={option}
                  type="button"
                  role="radio"
                  aria-checked={selected}
                  aria-label={title}
                  title={title}
                  className={joinClassNames(
                    "rounded-md p-2",
                    selected ? "bg-card shadow-sm" : "text-foreground-secondary",
                  )}
                  onClick={() => chooseMode(option)}
                >
                  <Icon size={18} aria-hidden="true" />
                </button>
              );
            })}
          </div>
          <div>
            <p className="text-sm font-medium">{t(mode.title)}</p>
            <p className="text-sm text-foreground-secondary">{t(mode.subtitle)}</p>
          </div>
        </div>
        <SettingLink
          icon={FolderOpen}
          title={t("Recordings folder")}
          line={t("Show pending and in-flight recordings on disk")}
          onClick={() => void openRecordingsFolder()}
        />
        <SettingLink
          icon={Users}
          title={t("Speaker Profiles")}
          line={t("Manage recognised voices and pick which one is you")}
          onClick={go("/settings/speakers")}
        />
      </SettingsSection>

      <SettingsSection title={t("AI & Summaries")}>
        <SettingRow
          icon={MessageSquare}
          title={t("Chat model")}
          line={t("Used for Ask Velka conversations")}
          wrap
        >
          <ModelPicker
            useCase="chat"
            value={values.chat_model}
            onChange={(id) => void save({ chat_model: id })}
          />
        </SettingRow>
        <SettingRow
          icon={Bot}
          title={t("Summary model")}
          line={t("Used to generate note summaries from transcripts")}
          wrap
        >
          <ModelPicker
            useCase="summary"
            value={values.summary_model}
            onChange={(id) => void save({ summary_model: id })}
          />
        </SettingRow>
        <SettingRow
          icon={Languages}
          title={t("Output language")}
          line={t(
            "Used for summaries, note titles, and tasks. Chats follow your question's language.",
          )}
          wrap
        >
          <SummaryLanguagePicker
            value={values.summary_language}
            onChange={(code) => void save({ summary_language: code })}
          />
        </SettingRow>
        <SettingLink
          icon={BookText}
          title={t("Glossary")}
          line={
            values.vocabulary
              ? t("Custom terms set")
              : t("Add names and jargon so transcription spells them right")
          }
          onClick={() => setDialog("glossary")}
        />
        <SettingLink
          icon={NotebookPen}
          title={t("Summary templates")}
          line={t("Customize how transcripts are summarized")}
          onClick={go("/templates")}
        />
      </SettingsSection>

      <SettingsSection title={t("Notifications")}>
        <SettingLink
          icon={Bell}
          title={t("Notifications")}
          line={t("Calendar reminders and other alerts")}
          onClick={go("/settings/notifications")}
        />
      </SettingsSection>

      <SettingsSection title={t("Developers")}>
        <SettingLink
          icon={Code}
          title={t("API & MCP")}
          line={t("Create keys for the REST API, MCP and command-line access")}
          onClick={go("/settings/developers")}
        />
        <SettingLink
          icon={Webhook}
          title={t("Webhooks")}
          line={t("Get notified when notes are created, ready, or failed")}
          onClick={go("/settings/webhooks")}
        />
      </SettingsSection>

      <SettingsSection title={t("Connections")}>
        <SettingLink
          icon={Calendar}
          title={t("Manage Calendars")}
          line={t("Connect Google and Outlook calendars")}
          onClick={go("/calendars")}
        />
        <SettingLink
          icon={SquareCheck}
          title={t("Task Management")}
          line={
            isMacUserAgent
              ? t("Push action items to Apple Reminders, Things, Linear & more")
              : t("Push action items to Google Tasks, Todoist, Linear & more")
          }
          onClick={go("/reminders")}
        />
        <SettingLink
          icon={NotebookPen}
          title={t("Notes Management")}
          line={t("Sync notes & summaries to your apps")}
          onClick={go("/notion")}
        />
      </SettingsSection>

      <SettingsSection title={t("Appearance")}>
        <SettingRow title={t("Theme")} line={t("Choose your preferred appearance")} wrap>
          <SegmentedChoice
            label={t("Theme")}
            options={THEMES.map(([theme, label]) => [theme, t(label)] as const)}
            value={themeMode}
            onChange={(theme) => setThemeMode(theme)}
          />
        </SettingRow>
        <SettingRow title={t("Language")} line={t("Interface language, synced to your account")}>
          <InterfaceLanguagePicker value={language} onChange={(code) => void setLanguage(code)} />
        </SettingRow>
      </SettingsSection>

      <SettingsSection title={t("Support")}>
        <SettingLink
          icon={LifeBuoy}
          title={t("Help & Feedback")}
          line={t("Send feedback, report bugs, or get help")}
          onClick={go("/feedback")}
        />
        <SettingRow title={t("Our Socials")} line={t("Follow Velka for updates")} wrap>
          <div className="flex flex-wrap gap-2">
            {SOCIAL_LINKS.map((link) => (
              <button
                key={link.name}
                type="button"
                aria-label={link.label}
                className="flex h-9 w-9 items-center justify-center rounded-full bg-background-secondary"
                onClick={() => void openExternalUrl(link.url)}
              >
                <SocialIcon name={link.name} size={18} />
              </button>
            ))}
          </div>
        </SettingRow>
      </SettingsSection>

      <SettingsSection title={t("About")}>
        <AboutCard />
      </SettingsSection>

      <SettingsSection title={t("Session")}>
        <button
          type="button"
          className="flex items-center gap-3 px-4 py-3 text-sm font-medium hover:bg-background-secondary"
          onClick={async () => {
            await signOut();
            void navigate("/login", { replace: true });
          }}
        >
          <LogOut size={18} aria-hidden="true" />
          {t("Log Out")}
        </button>
      </SettingsSection>

      <SettingsSection title={t("Danger Zone")} danger>
        <SettingRow
          title={t("Delete Account")}
          line={
            <>
              {t(
                "Permanently delete your account and all associated data including notes, recordings, and settings. This action cannot be undone.",
              )}
              {deleteError && dialog !== "delete" && (
                <span role="alert" className="mt-1 block text-error">
                  {deleteError}
                </span>
              )}
            </>
          }
        >
          <button
            type="button"
            disabled={deleting}
            className={buttonClass({ size: "sm" }, "!bg-error !text-white")}
            onClick={() => {
              setDeleteError(null);
              setDialog("delete");
            }}
          >
            {deleting ? (
              <LoaderCircle size={16} className="animate-spin" aria-label={t("Deleting...")} />
            ) : (
              t("Delete")
            )}
          </button>
        </SettingRow>
      </SettingsSection>

      {dialog === "displayName" && (
        <DisplayNameDialog
          initial={values.display_name ?? ""}
          onClose={() => setDialog(null)}
          onSave={async (name) => {
            await save({ display_name: name || null });
          }}
        />
      )}
      {dialog === "glossary" && (
        <GlossaryDialog
          initial={values.vocabulary ?? ""}
          onClose={() => setDialog(null)}
          onSave={async (terms) => {
            await save({ vocabulary: terms || null });
          }}
        />
      )}
      {dialog === "username" && (
        <UsernameDialog
          initial={values.username ?? ""}
          onClose={() => setDialog(null)}
          onSave={async (name) => {
            const { error } = await write({ username: name });
            return error ? t(usernameSaveError(error)) : null;
          }}
        />
      )}
      {pendingMode && (
        <StorageModeDialog
          mode={pendingMode}
          autoTranscribe={values.auto_transcribe}
          onClose={() => setPendingMode(null)}
          onSwitch={switchMode}
        />
      )}
      <ConfirmDialog
        open={dialog === "delete"}
        title={t("Delete your account?")}
        message={
          <>
            {t(
              "This will permanently delete your account and all associated data including notes, recordings, chats, and settings. This action cannot be undone.",
            )}
            {/* A failure shows where the user is looking; the card shows it once this closes. */}
            {deleteError && (
              <span role="alert" className="mt-2 block text-error">
                {deleteError}
              </span>
            )}
          </>
        }
        confirmLabel={deleting ? t("Deleting...") : t("Delete forever")}
        cancelLabel={t("Cancel")}
        onConfirm={() => {
          if (!deleting) void deleteAccount();
        }}
        onCancel={() => {
          if (!deleting) setDialog(null);
        }}
      />
    </SubpageFrame>
  );
}
