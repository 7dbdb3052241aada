// "/settings/speakers": the voice profiles the service learned; the user marks their own, renames
// and removes them. Every change shows at once and is taken back when the service refuses it.
import { ArrowLeft, Circle, CircleCheck, Info, Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { ConfirmDialog } from "../../platform/ui/ConfirmDialog";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { IconButton } from "../../platform/ui/IconButton";
import { ErrorBanner } from "../shared/page-parts";
import { SETTINGS_PATH, SubpageFrame } from "../shared/SubpageHeader";
import { useLoadFor } from "../shared/use-load-for";
import { RenameSpeakerDialog } from "./RenameSpeakerDialog";
import { SpeakerPrivacyDialog } from "./SpeakerPrivacyDialog";
import {
  describeSpeakerProfile,
  listSpeakerProfiles,
  removeSpeakerProfile,
  renameSpeakerProfile,
  setProfileMark,
  speakerInitials,
  unmarkOtherProfiles,
  type SpeakerProfile,
} from "./speaker-profiles";

const LOAD_FAILED = "Couldn't load voice profiles.";
const UPDATE_FAILED = "Couldn't update your voice profile.";
const REMOVE_FAILED = "Couldn't remove voice profile.";
const RENAME_FAILED = "Couldn't rename voice profile.";

function ProfileRow({
  profile,
  onToggleMark,
  onRename,
  onRemove,
}: {
  profile: SpeakerProfile;
  onToggleMark: () => void;
  onRename: () => void;
  onRemove: () => void;
}) {
  const { t } = useTranslation();
  const own = profile.is_primary;
  return (
    <li className="group flex items-center gap-2 px-3 py-2">
      <button
        type="button"
        aria-pressed={own}
        className="flex min-w-0 flex-1 items-center gap-3 rounded-lg p-1 text-left"
        onClick={onToggleMark}
      >
        <span
          aria-hidden="true"
          className={joinClassNames(
            "flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-background-secondary text-sm font-semibold",
            own ? "border-2 border-foreground" : "border border-border",
          )}
        >
          {speakerInitials(profile.display_name)}
        </span>
        <span className="min-w-0 flex-1">
          <span className="flex items-center gap-2">
            <span className="truncate text-sm font-medium">{profile.display_name}</span>
            {own && <span className="velka-badge velka-badge--success">{t("You")}</span>}
          </span>
          <span className="block text-xs text-foreground-secondary">
            {describeSpeakerProfile(profile, t)}
          </span>
        </span>
      </button>
      <div className="flex shrink-0 gap-1 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <IconButton roomy label={t("Rename profile")} icon={Pencil} onClick={onRename} />
        <IconButton roomy label={t("Remove profile")} icon={Trash2} danger onClick={onRemove} />
      </div>
      {own ? (
        <CircleCheck
          size={20}
          className="shrink-0 fill-foreground text-background"
          aria-hidden="true"
        />
      ) : (
        <Circle size={20} className="shrink-0 text-border" aria-hidden="true" />
      )}
    </li>
  );
}

export function SpeakersPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user } = useAuth();
  const [profiles, setProfiles] = useState<SpeakerProfile[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<SpeakerProfile | null>(null);
  const [removing, setRemoving] = useState<SpeakerProfile | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);

  useLoadFor(user?.id, listSpeakerProfiles, (answer) => {
    setProfiles(answer.error ? [] : answer.profiles);
    if (answer.error) setError(LOAD_FAILED);
    setLoading(false);
  });

  const toggleMark = async (profile: SpeakerProfile) => {
    const remembered = profiles;
    const wasOwn = profile.is_primary;
    setProfiles(
      remembered.map((row) => ({ ...row, is_primary: !wasOwn && row.id === profile.id })),
    );
    if (wasOwn) {
      const { error: refused } = await setProfileMark(profile.id, false);
      if (refused) {
        setProfiles(remembered);
        setError(UPDATE_FAILED);
      }
      return;
    }
    const first = await unmarkOtherProfiles(profile.id);
    if (first.error) {
      setProfiles(remembered);
      setError(UPDATE_FAILED);
      return;
    }
    const second = await setProfileMark(profile.id, true);
    if (second.error) {
      // The other marks are gone already: show what the service holds now.
      const reread = await listSpeakerProfiles();
      setProfiles(
        reread.error ? remembered.map((row) => ({ ...row, is_primary: false })) : reread.profiles,
      );
      setError(UPDATE_FAILED);
    }
  };

  const remove = async () => {
    if (!removing) return;
    const profile = removing;
    setRemoving(null);
    const remembered = profiles;
    setProfiles(remembered.filter((row) => row.id !== profile.id));
    const { error: refused } = await removeSpeakerProfile(profile.id);
    if (refused) {
      setProfiles(remembered);
      setError(REMOVE_FAILED);
    }
  };

  const rename = async (profile: SpeakerProfile, name: string) => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    const remembered = profiles;
    setProfiles(
      remembered.map((row) => (row.id === profile.id ? { ...row, display_name: trimmed } : row)),
    );
    const { error: refused } = await renameSpeakerProfile(profile.id, trimmed);
    if (refused) {
      setProfiles(remembered);
      setError(RENAME_FAILED);
    }
  };

  if (loading) {
    return (
      <div data-page="SpeakersPage" className="flex h-full items-center justify-center">
        <ContentSpinner />
      </div>
    );
  }

  const openAbout = () => setAboutOpen(true);
  return (
    <SubpageFrame page="SpeakersPage">
      <header className="flex flex-col gap-2">
        <button
          type="button"
          className="-ml-2 inline-flex items-center gap-1 self-start rounded-lg px-2 py-1 text-sm text-foreground-secondary hover:bg-background-secondary"
          onClick={() => void navigate(SETTINGS_PATH)}
        >
          <ArrowLeft size={16} aria-hidden="true" />
          {t("Settings")}
        </button>
        <div className="flex items-center gap-2">
          <h1 className="font-heading text-2xl">{t("Speaker Profiles")}</h1>
          <IconButton
            label={t("About speaker profiles and your privacy")}
            icon={Info}
            size={18}
            onClick={openAbout}
          />
        </div>
        <p className="text-sm text-foreground-secondary">
          {t("Click a profile to set it as you. Profiles are learned as you record.")}
        </p>
      </header>

      {error && <ErrorBanner>{t(error)}</ErrorBanner>}

      {profiles.length === 0 ? (
        <div className="velka-card flex flex-col items-center gap-2 text-center">
          <p className="text-sm font-semibold">{t("No voice profiles yet")}</p>
          <p className="text-sm text-foreground-secondary">
            {t(
              "Profiles appear here once you name a speaker inside a note. Tap a speaker in a transcript to name them, and Velka then recognises that voice in future recordings.",
            )}
          </p>
          <button
            type="button"
            className={buttonClass({ variant: "secondary", size: "sm" }, "mt-2")}
            onClick={openAbout}
          >
            {t("How this works & your privacy")}
          </button>
        </div>
      ) : (
        <>
          <ul
            aria-label={t("Speaker Profiles")}
            className="divide-y divide-border rounded-xl border border-border bg-card"
          >
            {profiles.map((profile) => (
              <ProfileRow
                key={profile.id}
                profile={profile}
                onToggleMark={() => void toggleMark(profile)}
                onRename={() => setRenaming(profile)}
                onRemove={() => setRemoving(profile)}
              />
            ))}
          </ul>
          <button
            type="button"
            className="self-start text-left text-xs text-foreground-tertiary hover:underline"
            onClick={openAbout}
          >
            {t(
              "Profiles are a mathematical voiceprint, not a saved recording of anyone's voice. Learn more.",
            )}
          </button>
        </>
      )}

      {renaming && (
        <RenameSpeakerDialog profile={renaming} onSave={rename} onClose={() => setRenaming(null)} />
      )}
      <ConfirmDialog
        open={removing !== null}
        variant="danger"
        title={t("Remove voice profile?")}
        message={t(
          "This stops Velka from auto-recognising this voice in future recordings. Existing notes keep their current speaker labels.",
        )}
        confirmLabel={t("Remove")}
        cancelLabel={t("Cancel")}
        onConfirm={() => void remove()}
        onCancel={() => setRemoving(null)}
      />
      {aboutOpen && <SpeakerPrivacyDialog onClose={() => setAboutOpen(false)} />}
    </SubpageFrame>
  );
}
