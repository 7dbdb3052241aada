// Feedback to the maker's support team: one message with up to three screenshots becomes a support
// ticket at the hosted service; the user's tickets are listed newest first. Nothing here throws.
import { serviceClient } from "../../platform/service/client";

export type FeedbackCategory = "feedback" | "bug" | "help";

export interface SupportTicket {
  id: string;
  category: string;
  status: string;
  subject: string;
  message: string;
  screenshot_paths: string[] | null;
  created_at: string;
}

export interface FeedbackMessage {
  category: FeedbackCategory;
  subject: string;
  message: string;
  screenshotFiles?: readonly File[];
}

export type SubmitResult =
  | {
      ticketId: string | undefined;
      error: null;
      /** Screenshots whose upload failed: the ticket was sent without them. */
      droppedScreenshots: number;
    }
  | { error: string };

export const FEEDBACK_BUCKET = "feedback-screenshots";
export const MAX_FEEDBACK_SCREENSHOTS = 3;
const DEFAULT_IMAGE_TYPE = "image/jpeg";
const EXTENSIONS_BY_TYPE: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/heic": "heic",
};

/** The object's extension: from the file's type where known, else the name's own extension when
 *  it is 1 to 5 lower-case letters or digits, else "jpg". */
export function screenshotExtension(file: Pick<File, "name" | "type">): string {
  const byType = EXTENSIONS_BY_TYPE[file.type.toLowerCase()];
  if (byType) return byType;
  const dot = file.name.lastIndexOf(".");
  const fromName = dot === -1 ? "" : file.name.slice(dot + 1).toLowerCase();
  return /^[a-z0-9]{1,5}$/.test(fromName) ? fromName : "jpg";
}

/** "<user id>/<upload time in ms>_<position>.<extension>". */
export function screenshotPath(
  userId: string,
  file: Pick<File, "name" | "type">,
  position: number,
  now: number,
): string {
  return `${userId}/${now}_${position}.${screenshotExtension(file)}`;
}

/** The files a pick adds: at most the free places are taken, in order, and of those only images
 *  stay. */
export function pickScreenshots<T extends Pick<File, "type">>(
  attachedCount: number,
  picked: readonly T[],
): T[] {
  const free = Math.max(0, MAX_FEEDBACK_SCREENSHOTS - attachedCount);
  return picked.slice(0, free).filter((file) => file.type.startsWith("image/"));
}

/** Stores one screenshot; answers its path, or null when the upload failed (logged). */
export async function uploadFeedbackScreenshot(
  userId: string,
  file: File,
  position: number,
): Promise<string | null> {
  const path = screenshotPath(userId, file, position, Date.now());
  const contentType = file.type || DEFAULT_IMAGE_TYPE;
  // A Blob is sent as a form whose part carries the Blob's own type.
  const body = file.type ? file : new Blob([file], { type: contentType });
  try {
    const { error } = await serviceClient.storage
      .from(FEEDBACK_BUCKET)
      .upload(path, body, { contentType, upsert: false });
    if (error) {
      console.error("[feedback] Screenshot upload failed:", error);
      return null;
    }
    return path;
  } catch (exception) {
    console.error("[feedback] Screenshot upload error:", exception);
    return null;
  }
}

async function submit({
  category,
  subject,
  message,
  screenshotFiles = [],
}: FeedbackMessage): Promise<SubmitResult> {
  const { data } = await serviceClient.auth.getUser();
  const user = data.user;
  if (!user) return { error: "Not authenticated" };
  const uploaded = await Promise.all(
    screenshotFiles.map((file, position) => uploadFeedbackScreenshot(user.id, file, position)),
  );
  const screenshotPaths = uploaded.filter((path): path is string => path !== null);
  const { data: answer, error } = await serviceClient.functions.invoke<{ ticketId?: string }>(
    "submit-feedback",
    { body: { category, subject, message, screenshotPaths } },
  );
  if (error) return { error: error.message };
  return {
    ticketId: answer?.ticketId,
    error: null,
    droppedScreenshots: screenshotFiles.length - screenshotPaths.length,
  };
}

async function listTickets(): Promise<{ tickets: SupportTicket[]; error: string | null }> {
  const { data, error } = await serviceClient
    .from("support_tickets")
    .select("*")
    .order("created_at", { ascending: false });
  if (error) return { tickets: [], error: error.message };
  return { tickets: (data as SupportTicket[] | null) ?? [], error: null };
}

export const feedbackService = { submit, listTickets };
