// What a voice profile is and what the user controls, in four points.
import { Fingerprint, Lock, ShieldCheck, Sparkles, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buttonClass } from "../../platform/ui/classes";
import { Dialog } from "../../platform/ui/Dialog";

export const SPEAKER_PRIVACY_POINTS: ReadonlyArray<{
  icon: LucideIcon;
  title: string;
  text: string;
}> = [
  {
    icon: Fingerprint,
    title: "It's a voiceprint, not a recording",
    text: "A speaker profile is a set of numbers that captures the unique pattern of a voice — a bit like a fingerprint. It is not an audio clip, and your recordings can't be reconstructed or played back from it.",
  },
  {
    icon: Sparkles,
    title: "Why we keep it",
    text: 'The voiceprint lets Velka recognise the same person across recordings, so speakers are labelled automatically instead of you tagging "Speaker 1" every time.',
  },
  {
    icon: ShieldCheck,
    title: "You're in control",
    text: "Removing a profile here stops Velka from recognising that voice going forward. You can do this any time, for any profile — including your own.",
  },
  {
    icon: Lock,
    title: "Kept to your account",
    text: "Voiceprints are tied to your account and used only to label speakers in your own notes. They're never sold or used to identify you anywhere else.",
  },
];

export function SpeakerPrivacyDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Dialog
      title={t("About Speaker Profiles")}
      onBackdrop={onClose}
      onClose={onClose}
      onEscape={onClose}
    >
      <h3 className="text-sm font-semibold">{t("How voice recognition works")}</h3>
      <p className="mt-1 text-sm text-foreground-secondary">
        {t(
          "Short version: Velka stores a mathematical voiceprint, never a copy of anyone's voice.",
        )}
      </p>
      <ul className="mt-4 flex flex-col gap-4">
        {SPEAKER_PRIVACY_POINTS.map(({ icon: Icon, title, text }) => (
          <li key={title} className="flex gap-3">
            <Icon
              size={18}
              className="mt-0.5 shrink-0 text-foreground-secondary"
              aria-hidden="true"
            />
            <div>
              <p className="text-sm font-medium">{t(title)}</p>
              <p className="text-sm text-foreground-secondary">{t(text)}</p>
            </div>
          </li>
        ))}
      </ul>
      <div className="mt-5 flex justify-end">
        <button type="button" className={buttonClass({ size: "sm" })} onClick={onClose}>
          {t("Done")}
        </button>
      </div>
    </Dialog>
  );
}
