/*
 * Turns finished takes and take files found on disk into JSON text with camelCase keys.
 */
#include "recording/payloads.h"

#include "base/json_text.h"

namespace velka::recording {

using base::JsonWriter;

namespace {

// Appends to the caller's writer instead of returning text, so a single file and an element of a
// list share the same keys and order.
void write_recording_file(JsonWriter& out, const RecordingFile& file) {
  out.begin_object()
      .key("filePath")
      .string(file.file_path)
      .key("fileSize")
      .u64(file.file_size)
      .key("durationSec")
      .f64(file.duration_sec)
      .key("sampleRate")
      .u64(file.sample_rate)
      .key("modifiedMs")
      .u64(file.modified_ms)
      .end_object();
}

}  // namespace

// Has no "modifiedMs", unlike the object for a file found on disk.
std::string to_json(const RecordingResult& result) {
  return JsonWriter()
      .begin_object()
      .key("filePath")
      .string(result.file_path)
      .key("durationSec")
      .f64(result.duration_sec)
      .key("fileSize")
      .u64(result.file_size)
      .key("sampleRate")
      .u64(result.sample_rate)
      .end_object()
      .take();
}

std::string to_json(const RecordingFile& file) {
  JsonWriter out;
  write_recording_file(out, file);
  return out.take();
}

// An empty list gives an empty array, not an empty text.
std::string to_json(const std::vector<RecordingFile>& files) {
  JsonWriter out;
  out.begin_array();
  for (const auto& file : files) write_recording_file(out, file);
  return out.end_array().take();
}

}  // namespace velka::recording
