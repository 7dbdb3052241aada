// The "create-note-from-upload" function: a note and its audio record for an object that the
// caller has stored in the bucket "audio", written as the caller (so the tables' policies apply).
// The storage path is the call's idempotency key: a repeated call for a path that already has
// the caller's note answers that note and writes nothing, so a lost answer, a request sent again
// and a retry all end as one note.
import { DbError } from "./db/database";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { asDatabaseCaller, type Caller } from "./identity";
import type { StandinState } from "./state";

const refuse = (error: string) => new HttpError(400, { error });

/** The refusal for a path with no stored object; the pages upload again when they read it. */
export const NOT_STORED = "storagePath is not stored";

const optionalNumber = (value: unknown) => (typeof value === "number" ? value : null);
const optionalText = (value: unknown) => (typeof value === "string" ? value : null);

export async function createNoteFromUpload(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  if (caller.role !== "authenticated") throw new HttpError(401, { error: "Unauthorized" });
  const request = isRecord(body) ? body : {};
  const storagePath = request.storagePath;
  if (typeof storagePath !== "string" || storagePath === "") {
    throw refuse("storagePath is required");
  }
  if (!storagePath.startsWith(`${caller.claims.sub}/`)) {
    throw refuse("storagePath is outside your folder");
  }
  const { rows } = await state.db
    .run({
      ...asDatabaseCaller(caller),
      statements: [
        // Calls for one path wait for each other, so that two at once still make one note.
        {
          text: "SELECT pg_advisory_xact_lock(hashtext('create-note-from-upload'), hashtext($1))",
          values: [storagePath],
        },
        {
          text: `WITH earlier AS (
                 SELECT notes.id FROM public.notes
                 JOIN public.audio_files ON audio_files.id = notes.audio_file_id
                 WHERE audio_files.user_id = auth.uid() AND audio_files.storage_path = $1
                 ORDER BY notes.created_at LIMIT 1
               ),
               object AS (
                 SELECT 1 FROM storage.objects WHERE bucket_id = 'audio' AND name = $1
               ),
               audio AS (
                 INSERT INTO public.audio_files
                   (user_id, storage_path, source, duration_sec, file_size_bytes, mime_type)
                 SELECT auth.uid(), $1, $2, $3, $4, $5
                 WHERE EXISTS (SELECT 1 FROM object) AND NOT EXISTS (SELECT 1 FROM earlier)
                 RETURNING id
               ),
               note AS (
                 INSERT INTO public.notes
                   (user_id, status, recorded_at, audio_file_id, audio_file_ids, created_via)
                 SELECT auth.uid(), 'pending', $6, audio.id, ARRAY[audio.id], $7 FROM audio
                 RETURNING id
               )
               SELECT (SELECT count(*) FROM earlier) + (SELECT count(*) FROM object) > 0 AS stored,
                      COALESCE((SELECT id FROM earlier), (SELECT id FROM note)) AS note_id`,
          values: [
            storagePath,
            optionalText(request.source) ?? "mic",
            optionalNumber(request.durationSec),
            optionalNumber(request.fileSizeBytes),
            optionalText(request.mimeType),
            optionalText(request.recordedAt),
            optionalText(request.createdVia),
          ],
        },
      ],
    })
    .catch((error: unknown) => {
      // Values the columns refuse (a recordedAt that is no time, say) are the caller's fault.
      throw error instanceof DbError ? refuse(error.message) : error;
    });
  const [result] = rows[1];
  if (result?.stored !== true) throw refuse(NOT_STORED);
  return json(200, { noteId: result.note_id });
}
