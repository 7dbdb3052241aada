// The "create-note-from-upload" function: a note and its audio record for an object that the
// caller has stored in the bucket "audio", written as the caller (so the tables' policies apply).
import { DbError } from "./db/database";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { asDatabaseCaller, type Caller } from "./identity";
import type { StandinState } from "./state";

const refuse = (error: string) => new HttpError(400, { error });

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
      commitOnlyIfOne: "stored",
      statements: [
        {
          text: `WITH object AS (
                 SELECT 1 FROM storage.objects WHERE bucket_id = 'audio' AND name = $1
               ),
               audio AS (
                 INSERT INTO public.audio_files
                   (user_id, storage_path, source, duration_sec, file_size_bytes, mime_type)
                 SELECT auth.uid(), $1, $2, $3, $4, $5 WHERE EXISTS (SELECT 1 FROM object)
                 RETURNING id
               ),
               note AS (
                 INSERT INTO public.notes
                   (user_id, status, recorded_at, audio_file_id, audio_file_ids, created_via)
                 SELECT auth.uid(), 'pending', $6, audio.id, ARRAY[audio.id], $7 FROM audio
                 RETURNING id
               )
               SELECT (SELECT count(*) FROM object) AS stored, (SELECT id FROM note) AS note_id`,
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
  const [result] = rows[0];
  if (Number(result?.stored) !== 1) throw refuse("storagePath is not stored");
  return json(200, { noteId: result.note_id });
}
