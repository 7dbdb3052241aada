// The note page's audio and transcript wiring against the service stand-in in jsdom: the shared
// note card leads to the share, speaker names stay as opened and a refused write is told, the
// naming dialog closes alone on Escape over "Label speakers", and a crop whose audio cannot be
// fetched is told in an alert.
import { configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { i18nInit } from "../../platform/i18n";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";

configure({ asyncUtilTimeout: 8_000 });
vi.setConfig({ testTimeout: 30_000 });

const NOTE = "00000000-0000-4000-8000-000000000001";
const SOURCE = "00000000-0000-4000-8000-000000000002";
const UTTERANCES = [
  { speaker: "A", start: 0, end: 2, text: "We ship on Friday." },
  { speaker: "B", start: 2, end: 4, text: "Grace books the room." },
  { speaker: "A", start: 4, end: 6, text: "Then we celebrate." },
];

let standin: Standin;
let ada: string;

beforeAll(async () => {
  standin = await startPageStandin();
  i18nInit();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

function seedNote(change: Record<string, unknown> = {}) {
  standin.control.insertRows("notes", [
    {
      id: NOTE,
      user_id: ada,
      title: "Weekly sync",
      status: "ready",
      transcript: UTTERANCES.map((utterance) => utterance.text).join("\n"),
      transcript_json: { utterances: UTTERANCES },
      ...change,
    },
  ]);
}

async function mountCapture() {
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
  const { NotePage } = await import("./NotePage");
  const { ToastProvider } = await import("../../platform/providers/ToastProvider");
  const { signedInAs } = await import("../../platform/providers/test-support");
  const WithAuth = signedInAs(ada);
  render(
    <MemoryRouter initialEntries={[`/notes/${NOTE}`]}>
      <WithAuth>
        <ToastProvider>
          <Routes>
            <Route path="/notes/:id" element={<NotePage />} />
            <Route path="/shared/:token" element={<p>Shared note page</p>} />
          </Routes>
        </ToastProvider>
      </WithAuth>
    </MemoryRouter>,
  );
  fireEvent.click(await screen.findByRole("tab", { name: "Capture" }));
}

const speakerButtons = (name: string) => screen.queryAllByRole("button", { name });

describe("the Capture tab of the note page", () => {
  it("leads a note added from a shared note to that share", async () => {
    const grace = standin.control.addUser({ email: "grace@example.com", password: PASSWORD }).id;
    standin.control.insertRows("notes", [{ id: SOURCE, user_id: grace, title: "Original" }]);
    standin.control.insertRows("note_shares", [
      {
        note_id: SOURCE,
        owner_id: grace,
        share_token: "tok-1",
        invited_emails: ["ada@example.com"],
      },
    ]);
    seedNote({ transcript: null, transcript_json: null, source_note_id: SOURCE });
    await mountCapture();
    fireEvent.click(await screen.findByRole("button", { name: /Added from a shared note/ }));
    await screen.findByText("Shared note page");
  });

  it("keeps the names read at opening when the row changes, and tells a refused write", async () => {
    seedNote({ speaker_labels: { A: "Ada" } });
    await mountCapture();
    await waitFor(() => expect(speakerButtons("Ada")).toHaveLength(2));
    await waitFor(() =>
      expect(standin.control.realtimeChannels().map((channel) => channel.topic)).toContain(
        `realtime:note-${NOTE}`,
      ),
    );
    standin.control.sql(
      "UPDATE public.notes SET speaker_labels = $2, status = 'failed' WHERE id = $1",
      [NOTE, { A: "Someone else" }],
    );
    await waitFor(() =>
      expect(document.querySelector("[data-note-status='failed']")).not.toBeNull(),
    );
    expect(speakerButtons("Ada")).toHaveLength(2);

    standin.control.injectFault({ match: "/rest/v1/notes", method: "PATCH", status: 500 });
    fireEvent.click(speakerButtons("B")[0]);
    const dialog = await screen.findByRole("dialog", { name: "Name this speaker" });
    fireEvent.change(within(dialog).getByRole("textbox"), { target: { value: "Grace" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await screen.findByText("Couldn't save the speaker name.");
    expect(speakerButtons("Grace")).toHaveLength(0);
    expect(speakerButtons("B")).toHaveLength(1);
  });

  it("closes only the naming dialog on Escape over Label speakers, then that one", async () => {
    seedNote();
    await mountCapture();
    fireEvent.click(await screen.findByRole("button", { name: "Label speakers" }));
    const labelling = await screen.findByRole("dialog", { name: "Label speakers" });
    fireEvent.click(within(labelling).getByRole("button", { name: /^B/ }));
    await screen.findByRole("dialog", { name: "Name this speaker" });
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() =>
      expect(screen.queryByRole("dialog", { name: "Name this speaker" })).toBeNull(),
    );
    expect(screen.getByRole("dialog", { name: "Label speakers" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() =>
      expect(screen.queryByRole("dialog", { name: "Label speakers" })).toBeNull(),
    );
  });

  it("tells in an alert that the audio for a crop could not be fetched", async () => {
    const [audio] = standin.control.insertRows("audio_files", [
      { user_id: ada, storage_path: `${ada}/gone.ogg`, duration_sec: 6, source: "upload" },
    ]);
    seedNote({ audio_file_id: audio.id });
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    await mountCapture();
    fireEvent.click(screen.getByRole("button", { name: "Note menu" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Crop to New Note" }));
    await waitFor(() => expect(alert).toHaveBeenCalledTimes(1));
    // The storage's own refusal of the signing.
    expect(alert).toHaveBeenCalledWith("Object not found");
    expect(screen.queryByRole("dialog", { name: "Crop to new note" })).toBeNull();
  });
});
