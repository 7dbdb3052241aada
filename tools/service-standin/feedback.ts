// The "submit-feedback" function: one message of the signed-in user becomes a support ticket.
// Screenshots are named by their storage paths and must be objects the caller uploaded to the
// "feedback-screenshots" bucket.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

export const FEEDBACK_BUCKET = "feedback-screenshots";
const CATEGORIES = new Set(["feedback", "bug", "help"]);
const MAX_SCREENSHOTS = 3;

interface Feedback {
  category: string;
  subject: string;
  message: string;
  screenshotPaths: string[];
}

const refuse = (error: string) => new HttpError(400, { error });

function text(body: Record<string, unknown>, field: string, maxLength: number): string {
  const value = body[field];
  if (typeof value !== "string" || value.trim() === "" || [...value].length > maxLength) {
    throw refuse(`${field} must be a text of 1 to ${maxLength} characters`);
  }
  return value;
}

function readFeedback(body: unknown): Feedback {
  if (!isRecord(body)) throw refuse("Expected a JSON object");
  const category = body.category;
  if (typeof category !== "string" || !CATEGORIES.has(category)) {
    throw refuse("category must be feedback, bug or help");
  }
  const paths = body.screenshotPaths ?? [];
  if (
    !Array.isArray(paths) ||
    paths.length > MAX_SCREENSHOTS ||
    !paths.every((path) => typeof path === "string") ||
    new Set(paths).size !== paths.length
  ) {
    throw refuse(`screenshotPaths must list at most ${MAX_SCREENSHOTS} different paths`);
  }
  return {
    category,
    subject: text(body, "subject", 120),
    message: text(body, "message", 2000),
    screenshotPaths: paths,
  };
}

export async function submitFeedbackFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const feedback = readFeedback(body);
  const owned = await state.db.admin(
    `SELECT name FROM storage.objects
     WHERE bucket_id = $1 AND name = ANY($2) AND owner = $3
       AND (storage.foldername(name))[1] = $3::text`,
    [FEEDBACK_BUCKET, feedback.screenshotPaths, userId],
  );
  if (owned.length !== feedback.screenshotPaths.length) {
    throw refuse("screenshotPaths may only name screenshots you uploaded");
  }
  const [ticket] = await state.db.admin(
    `INSERT INTO public.support_tickets (user_id, category, subject, message, screenshot_paths)
     VALUES ($1, $2, $3, $4, $5) RETURNING id::text`,
    [userId, feedback.category, feedback.subject, feedback.message, feedback.screenshotPaths],
  );
  return json(200, { ticketId: String(ticket.id) });
}
