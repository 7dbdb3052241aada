// "Share via Email": invites people to a note, lists and removes them, switches the access mode
// and copies the share link.
import { Check, Globe, LoaderCircle, Lock, X } from "lucide-react";
import { useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import type { CalendarAttendee, CalendarEvent } from "../../account/calendar-event";
import { Dialog } from "../../platform/ui/Dialog";
import { useLayer } from "../../platform/ui/use-layer";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { buttonClass } from "../../platform/ui/classes";
import { MeetingPicker } from "../../recording/meeting-picker/MeetingPicker";
import {
  ACCESS_MODE_TEXT,
  avatarInitial,
  entryLabel,
  offeredRecent,
  pastedPieces,
  shareLink,
  shownName,
  type AccessMode,
} from "./share-model";
import { LOAD_FAILED_TEXT, useShareDialog } from "./use-share-dialog";

export interface ShareDialogProps {
  noteId: string;
  attendees?: CalendarAttendee[];
  prefillAttendees?: boolean;
  onMeetingLinked?: (event: CalendarEvent) => void;
  onClose: () => void;
  onLinkCopied: () => void;
}

const MODES: AccessMode[] = ["anyone_with_link", "only_invited"];
const ADDING_KEYS = new Set(["Enter", ",", "Tab"]);

function PersonRow(props: {
  email: string;
  name: string;
  badge?: string;
  onRemove?: () => void;
  removeLabel?: string;
}) {
  return (
    <li className="group flex items-center gap-3 py-1.5">
      <span
        aria-hidden="true"
        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-background-secondary text-sm font-semibold"
      >
        {avatarInitial(props.name)}
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm">{props.name}</span>
        {props.name !== props.email && (
          <span className="block truncate text-xs text-foreground-secondary">{props.email}</span>
        )}
      </span>
      {props.badge && <span className="text-xs text-foreground-secondary">{props.badge}</span>}
      {props.onRemove && (
        <button
          type="button"
          aria-label={props.removeLabel}
          className="rounded p-1 opacity-0 group-hover:opacity-100 focus:opacity-100"
          onClick={props.onRemove}
        >
          <X size={14} aria-hidden="true" />
        </button>
      )}
    </li>
  );
}

export function ShareDialog({
  noteId,
  attendees,
  prefillAttendees = false,
  onMeetingLinked,
  onClose,
  onLinkCopied,
}: ShareDialogProps) {
  const { t } = useTranslation();
  const dialog = useShareDialog({ noteId, attendees, prefillAttendees });
  const [text, setText] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const menuLayer = useLayer({ open: menuOpen, onEscape: () => setMenuOpen(false) });
  const field = useRef<HTMLInputElement>(null);
  const person = (email: string) => shownName(email, dialog.participants.get(email.toLowerCase()));

  const addText = () => {
    if (text.trim()) dialog.addTexts([text]);
    setText("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (ADDING_KEYS.has(event.key)) {
      event.preventDefault();
      addText();
    } else if (event.key === "Backspace" && text === "") {
      dialog.removeLastPending();
    }
  };
  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    dialog.addTexts(pastedPieces(event.clipboardData.getData("text")));
  };
  const invite = async () => {
    if (await dialog.invite()) setText("");
  };
  const copyLink = async () => {
    const token = dialog.share?.share_token;
    if (!token) return;
    try {
      await navigator.clipboard.writeText(shareLink(token));
      onLinkCopied();
    } catch {
      // A refused clipboard write copies nothing.
    }
  };
  const chooseMeeting = async (event: CalendarEvent) => {
    await dialog.linkMeeting(event);
    onMeetingLinked?.(event);
    setPickerOpen(false);
  };
  const recent = offeredRecent(dialog.recent, dialog.pending, dialog.invited, dialog.ownerEmail);
  const ModeIcon = dialog.accessMode === "anyone_with_link" ? Globe : Lock;
  const shareDisabled = dialog.sending || (dialog.pending.length === 0 && !dialog.share);

  return (
    <Dialog title={t("Share via Email")} onClose={onClose} onEscape={onClose} onBackdrop={onClose}>
      {dialog.loading ? (
        <div className="flex justify-center py-8">
          <ContentSpinner />
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          {dialog.loadFailed && (
            <div role="alert" className="flex items-center gap-2 text-sm text-destructive">
              <span className="flex-1">{t(LOAD_FAILED_TEXT)}</span>
              <button
                type="button"
                className={buttonClass({ variant: "secondary", size: "sm" })}
                onClick={dialog.retryLoad}
              >
                {t("Retry")}
              </button>
            </div>
          )}
          <div className="flex items-start gap-2">
            <div
              className="flex min-h-10 flex-1 flex-wrap items-center gap-1 rounded-lg border border-border px-2 py-1"
              onClick={() => field.current?.focus()}
            >
              {dialog.pending.map((entry) => (
                <span
                  key={entry}
                  className="flex items-center gap-1 rounded-full bg-background-secondary px-2 py-0.5 text-xs"
                >
                  {entryLabel(entry)}
                  <button
                    type="button"
                    aria-label={t("Remove {{name}}", { name: entryLabel(entry) })}
                    onClick={() => dialog.removePending(entry)}
                  >
                    <X size={12} aria-hidden="true" />
                  </button>
                </span>
              ))}
              <input
                ref={field}
                autoFocus
                aria-label={t("Email or @username...")}
                placeholder={dialog.pending.length === 0 ? t("Email or @username...") : undefined}
                className="min-w-24 flex-1 bg-transparent py-1 text-sm outline-none"
                value={text}
                onChange={(event) => setText(event.target.value)}
                onKeyDown={onKeyDown}
                onPaste={onPaste}
                onBlur={addText}
              />
            </div>
            <button
              type="button"
              className={buttonClass({ variant: "primary" })}
              disabled={shareDisabled}
              onClick={() => void invite()}
            >
              {dialog.sending ? (
                <LoaderCircle size={16} className="animate-spin" aria-label={t("Share")} />
              ) : (
                t("Share")
              )}
            </button>
          </div>
          {dialog.attendees.length > 0 ? (
            <button type="button" className="self-start text-sm" onClick={dialog.addAttendees}>
              {t("+ All participants")}
            </button>
          ) : (
            <button
              type="button"
              className="self-start text-sm"
              onClick={() => setPickerOpen(true)}
            >
              {t("+ Add meeting")}
            </button>
          )}
          {recent.length > 0 && (
            <div>
              <div className="text-xs text-foreground-secondary">{t("Recent")}</div>
              <div className="flex flex-wrap gap-1 pt-1">
                {recent.map((someone) => {
                  const name = shownName(someone.email, someone);
                  return (
                    <button
                      key={someone.email}
                      type="button"
                      title={someone.email}
                      className="flex items-center gap-1 rounded-full bg-background-secondary px-2 py-0.5 text-xs"
                      onClick={() => dialog.addRecent(someone.email)}
                    >
                      <span aria-hidden="true">{avatarInitial(name)}</span>
                      {name}
                    </button>
                  );
                })}
              </div>
            </div>
          )}
          <label className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              role="switch"
              checked={dialog.includeTranscript}
              onChange={(event) => dialog.setIncludeTranscript(event.target.checked)}
            />
            {t("Attach transcript as PDF")}
          </label>
          {dialog.message && (
            <p role="status" className="text-sm text-destructive">
              {t(dialog.message.key, dialog.message.values)}
            </p>
          )}
          <ul aria-label={t("People with access")}>
            {dialog.ownerEmail && (
              <PersonRow
                email={dialog.ownerEmail}
                name={person(dialog.ownerEmail)}
                badge={t("Owner")}
              />
            )}
            {dialog.invited.map((email) => (
              <PersonRow
                key={email}
                email={email}
                name={person(email)}
                removeLabel={t("Remove {{name}}", { name: email })}
                onRemove={() => void dialog.remove(email)}
              />
            ))}
          </ul>
          <div className="relative flex items-center justify-between">
            <button
              type="button"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              className="flex items-center gap-1 text-sm"
              onClick={() => setMenuOpen((open) => !open)}
            >
              <ModeIcon size={14} aria-hidden="true" />
              {t(ACCESS_MODE_TEXT[dialog.accessMode])}
            </button>
            {menuOpen && (
              <>
                <div
                  className="fixed inset-0"
                  aria-hidden="true"
                  onClick={() => setMenuOpen(false)}
                />
                <div
                  ref={menuLayer}
                  role="menu"
                  tabIndex={-1}
                  className="absolute bottom-8 left-0 z-10 rounded-lg outline-none bg-card p-1 shadow-lg"
                >
                  {MODES.map((mode) => (
                    <button
                      key={mode}
                      type="button"
                      role="menuitemradio"
                      aria-checked={mode === dialog.accessMode}
                      className="flex w-full items-center gap-2 px-2 py-1 text-sm"
                      onClick={() => {
                        setMenuOpen(false);
                        void dialog.changeMode(mode);
                      }}
                    >
                      {t(ACCESS_MODE_TEXT[mode])}
                      {mode === dialog.accessMode && <Check size={14} aria-hidden="true" />}
                    </button>
                  ))}
                </div>
              </>
            )}
            <button
              type="button"
              className={buttonClass({ variant: "secondary", size: "sm" })}
              disabled={!dialog.share?.share_token}
              onClick={() => void copyLink()}
            >
              {t("Copy link")}
            </button>
          </div>
        </div>
      )}
      {pickerOpen && (
        <div onClick={(event) => event.stopPropagation()}>
          <MeetingPicker
            onSelect={(event) => void chooseMeeting(event)}
            onClose={() => setPickerOpen(false)}
          />
        </div>
      )}
    </Dialog>
  );
}
