// The meeting row: the meeting chip and, for a meeting with attendees, the list of who was
// invited with their responses.
import { ChevronDown, ChevronUp, Users } from "lucide-react";
import { useState } from "react";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { MeetingLinkChip } from "../../recording/meeting-picker/MeetingLinkChip";
import {
  attendeeCountText,
  attendeeLabel,
  normalizeAttendee,
  responseGlyph,
  type ResponseGlyph,
} from "./attendees";
import type { LinkedMeeting } from "./use-linked-meeting";

const TONES: Readonly<Record<ResponseGlyph["tone"], string>> = {
  green: "text-green-600",
  red: "text-red-600",
  amber: "text-amber-500",
  grey: "text-gray-500",
};

export function MeetingRow({ linked }: { linked: LinkedMeeting }) {
  const [listOpen, setListOpen] = useState(false);
  const attendees = (linked.meeting?.attendees ?? []).map(normalizeAttendee);
  const attendeeList = useLayer<HTMLUListElement>({
    open: listOpen && attendees.length > 0,
    onEscape: () => setListOpen(false),
  });
  const Chevron = listOpen ? ChevronUp : ChevronDown;
  return (
    <div className="relative flex flex-col items-start gap-1 px-4 py-1.5" data-testid="meeting-row">
      <MeetingLinkChip
        event={linked.meeting}
        onSelect={(event) => void linked.link(event)}
        onClear={() => void linked.unlink()}
        compact
      />
      {attendees.length > 0 && (
        <button
          type="button"
          aria-expanded={listOpen}
          className="inline-flex items-center gap-1 text-xs text-foreground-secondary hover:text-foreground"
          onClick={() => setListOpen((open) => !open)}
        >
          <Users size={12} aria-hidden="true" />
          {attendeeCountText(attendees.length)}
          <Chevron size={12} aria-hidden="true" />
        </button>
      )}
      {listOpen && attendees.length > 0 && (
        <>
          <div
            className="fixed inset-0 z-40"
            aria-hidden="true"
            onClick={() => setListOpen(false)}
          />
          <ul
            ref={attendeeList}
            tabIndex={-1}
            className="absolute top-full left-4 z-50 outline-none max-h-64 w-72 max-w-[calc(100%-2rem)] overflow-y-auto rounded-xl border border-border bg-card py-1 shadow-lg"
            data-testid="attendee-list"
          >
            {attendees.map((attendee, index) => {
              const glyph = responseGlyph(attendee.response);
              return (
                <li
                  key={index}
                  className="flex items-center gap-2 px-3 py-1.5 text-sm"
                  title={attendee.address}
                >
                  <span
                    className="flex size-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold text-white"
                    style={{ background: attendee.self ? "#1a73e8" : "#5f6368" }}
                    aria-hidden="true"
                  >
                    {attendee.name.charAt(0).toUpperCase()}
                  </span>
                  <span className="min-w-0 flex-1 truncate">{attendeeLabel(attendee)}</span>
                  {glyph && (
                    <span
                      className={joinClassNames("shrink-0", TONES[glyph.tone])}
                      data-response={attendee.response}
                    >
                      {glyph.glyph}
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        </>
      )}
    </div>
  );
}
