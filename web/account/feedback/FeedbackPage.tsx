// "/feedback": a message to the support team with a category, a subject, a text and up to three
// screenshots.
import {
  Bug,
  Camera,
  CircleHelp,
  LoaderCircle,
  MessageSquare,
  Send,
  Ticket,
  X,
  type LucideIcon,
} from "lucide-react";
import type { TFunction } from "i18next";
import { useEffect, useId, useRef, useState, type ChangeEvent } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { buttonClass, joinClassNames } from "../../platform/ui/classes";
import { ErrorBanner, HistoryBackButton } from "../shared/page-parts";
import { SubpageFrame } from "../shared/SubpageHeader";
import {
  feedbackService,
  MAX_FEEDBACK_SCREENSHOTS,
  pickScreenshots,
  type FeedbackCategory,
} from "./feedback-service";

export const TICKETS_PATH = "/tickets";
const MAX_SUBJECT_LENGTH = 120;
const MAX_MESSAGE_LENGTH = 2000;
const THANKS_MS = 4000;
const SUBMIT_FAILED = "Failed to submit. Please try again.";

export const FEEDBACK_CATEGORIES: ReadonlyArray<{
  id: FeedbackCategory;
  label: string;
  description: string;
  icon: LucideIcon;
  placeholder: string;
}> = [
  {
    id: "feedback",
    label: "Feedback",
    description: "Share ideas or suggestions",
    icon: MessageSquare,
    placeholder: "e.g. Feature suggestion for templates",
  },
  {
    id: "bug",
    label: "Bug Report",
    description: "Something isn't working",
    icon: Bug,
    placeholder: "e.g. App crashes when recording",
  },
  {
    id: "help",
    label: "Help",
    description: "Need assistance",
    icon: CircleHelp,
    placeholder: "e.g. Can't access my notes",
  },
];

interface Attachment {
  file: File;
  preview: string;
}

/** The thank-you, and a note on the screenshots the ticket went without. */
function thanksText(t: TFunction, dropped: number): string {
  const thanks = t("Thank you! Your message has been sent.");
  if (dropped === 0) return thanks;
  const note =
    dropped === 1
      ? t("{{count}} screenshot couldn't be attached.", { count: dropped })
      : t("{{count}} screenshots couldn't be attached.", { count: dropped });
  return `${thanks} ${note}`;
}

export function FeedbackPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const ids = { subject: useId(), message: useId() };
  const [category, setCategory] = useState<FeedbackCategory>("feedback");
  const [subject, setSubject] = useState("");
  const [message, setMessage] = useState("");
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const thanksTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const previews = useRef<Set<string>>(new Set());
  const chosen = FEEDBACK_CATEGORIES.find((entry) => entry.id === category)!;
  const canSend = subject.trim() !== "" && message.trim() !== "" && !sending;

  useEffect(() => {
    const made = previews.current;
    return () => {
      clearTimeout(thanksTimer.current);
      made.forEach((url) => URL.revokeObjectURL(url));
    };
  }, []);

  const freePreview = (url: string) => {
    URL.revokeObjectURL(url);
    previews.current.delete(url);
  };

  const addFiles = (event: ChangeEvent<HTMLInputElement>) => {
    const picked = pickScreenshots(attachments.length, [...(event.target.files ?? [])]);
    const added = picked.map((file) => {
      const preview = URL.createObjectURL(file);
      previews.current.add(preview);
      return { file, preview };
    });
    setAttachments((list) => [...list, ...added]);
    event.target.value = "";
  };

  const removeAttachment = (index: number) => {
    freePreview(attachments[index].preview);
    setAttachments((list) => list.filter((_, position) => position !== index));
  };

  const send = async () => {
    if (!canSend) return;
    setError(null);
    setSuccess(null);
    setSending(true);
    const result = await feedbackService.submit({
      category,
      subject: subject.trim(),
      message: message.trim(),
      screenshotFiles: attachments.map((attachment) => attachment.file),
    });
    setSending(false);
    if (result.error !== null) {
      setError(result.error || SUBMIT_FAILED);
      return;
    }
    attachments.forEach((attachment) => freePreview(attachment.preview));
    setAttachments([]);
    setSubject("");
    setMessage("");
    setSuccess(thanksText(t, result.droppedScreenshots));
    clearTimeout(thanksTimer.current);
    thanksTimer.current = setTimeout(() => setSuccess(null), THANKS_MS);
  };

  return (
    <SubpageFrame page="FeedbackPage">
      <div className="flex items-center justify-between gap-2">
        <HistoryBackButton />
        <button
          type="button"
          className={buttonClass({ variant: "secondary", size: "sm" })}
          onClick={() => void navigate(TICKETS_PATH)}
        >
          <Ticket size={16} aria-hidden="true" />
          {t("My Tickets")}
        </button>
      </div>
      <header className="flex flex-col gap-1">
        <h1 className="font-heading text-2xl">{t("Help & Feedback")}</h1>
        <p className="text-sm text-foreground-secondary">
          {t("We'd love to hear from you. Our team replies to most messages within 24 hours.")}
        </p>
      </header>

      <fieldset className="flex flex-col gap-2">
        <legend className="velka-label mb-2">{t("Category")}</legend>
        <div className="grid grid-cols-3 gap-2">
          {FEEDBACK_CATEGORIES.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              aria-pressed={id === category}
              className={joinClassNames(
                "flex flex-col items-center gap-1 rounded-xl border px-2 py-3 text-xs font-medium",
                id === category
                  ? "border-foreground bg-foreground text-background"
                  : "border-border bg-card hover:bg-background-secondary",
              )}
              onClick={() => setCategory(id)}
            >
              <Icon size={18} aria-hidden="true" />
              {t(label)}
            </button>
          ))}
        </div>
        <p className="text-xs text-foreground-secondary">{t(chosen.description)}</p>
      </fieldset>

      <div className="flex flex-col gap-2">
        <label className="velka-label" htmlFor={ids.subject}>
          {t("Subject")}
        </label>
        <input
          id={ids.subject}
          className="velka-input"
          maxLength={MAX_SUBJECT_LENGTH}
          placeholder={t(chosen.placeholder)}
          value={subject}
          onChange={(event) => setSubject(event.target.value)}
        />
      </div>

      <div className="flex flex-col gap-2">
        <label className="velka-label" htmlFor={ids.message}>
          {t("Message")}
        </label>
        <textarea
          id={ids.message}
          className="velka-textarea min-h-[120px] resize-y"
          rows={6}
          maxLength={MAX_MESSAGE_LENGTH}
          placeholder={t("Tell us more about your experience...")}
          value={message}
          onChange={(event) => setMessage(event.target.value)}
        />
        <p data-testid="message-count" className="text-right text-xs text-foreground-tertiary">
          {message.length}/{MAX_MESSAGE_LENGTH}
        </p>
      </div>

      <div className="flex flex-col gap-2">
        <p className="velka-label">
          {t("Screenshots")}{" "}
          <span className="font-normal text-foreground-tertiary">
            {t("(optional, up to {{count}})", { count: MAX_FEEDBACK_SCREENSHOTS })}
          </span>
        </p>
        <div className="flex flex-wrap gap-2">
          {attachments.map((attachment, index) => (
            <div key={attachment.preview} className="relative h-20 w-20">
              <img
                src={attachment.preview}
                alt={t("Screenshot {{number}}", { number: index + 1 })}
                className="h-20 w-20 rounded-lg border border-border object-cover"
              />
              <button
                type="button"
                aria-label={t("Remove")}
                className="absolute -top-1.5 -right-1.5 flex h-5 w-5 items-center justify-center rounded-full bg-error text-white"
                onClick={() => removeAttachment(index)}
              >
                <X size={12} aria-hidden="true" />
              </button>
            </div>
          ))}
          {attachments.length < MAX_FEEDBACK_SCREENSHOTS && (
            <button
              type="button"
              className="flex h-20 w-20 flex-col items-center justify-center gap-1 rounded-lg border border-dashed border-border text-xs text-foreground-secondary hover:bg-background-secondary"
              onClick={() => picker.current?.click()}
            >
              <Camera size={18} aria-hidden="true" />
              {t("Add")}
            </button>
          )}
        </div>
        <input
          ref={picker}
          data-testid="screenshot-picker"
          type="file"
          accept="image/*"
          multiple
          hidden
          onChange={addFiles}
        />
      </div>

      {error && <ErrorBanner>{t(error)}</ErrorBanner>}
      {success && (
        <p role="status" className="rounded-lg bg-success-bg px-4 py-3 text-sm text-success">
          {success}
        </p>
      )}

      <button
        type="button"
        className={buttonClass({ block: true })}
        disabled={!canSend}
        onClick={() => void send()}
      >
        {sending ? (
          <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
        ) : (
          <Send size={16} aria-hidden="true" />
        )}
        {t("Submit")}
      </button>
    </SubpageFrame>
  );
}
