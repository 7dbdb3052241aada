// Recording files, leftover recordings, compression and import.
#include "commands/args.h"
#include "commands/bodies.h"
#include "framework/try.h"

namespace velka::lib::commands {

Reply read_recording_file(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).text("path"));
  return not_implemented(call);
}

Reply read_recording_file_chunk(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.text("path"));
  VELKA_TRY(args.u64("offset"));
  VELKA_TRY(args.u32("length"));
  return not_implemented(call);
}

Reply recording_file_size(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).text("path"));
  return not_implemented(call);
}

Reply save_bytes_to_file(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.text("path"));
  VELKA_TRY(args.byte_list("bytes"));
  return not_implemented(call);
}

Reply reveal_in_finder(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).text("path"));
  return not_implemented(call);
}

Reply recordings_dir_path(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

Reply cleanup_recording_file(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).text("path"));
  return not_implemented(call);
}

Reply list_orphaned_recordings(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

Reply cleanup_orphaned_recording_files(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

namespace {

// Reads `path` then answers; the bodies come with the encoders.
Reply path_then_not_implemented(const CommandCall& call) {
  VELKA_TRY(Args(call).text("path"));
  return not_implemented(call);
}

}  // namespace

void compress_recording_file(const AppHandle&, CommandCall call) {
  answer(call, path_then_not_implemented(call));
}

void compress_recording_file_opus(const AppHandle&, CommandCall call) {
  answer(call, path_then_not_implemented(call));
}

void transcode_import_to_opus(const AppHandle&, CommandCall call) {
  answer(call, path_then_not_implemented(call));
}

}  // namespace velka::lib::commands
