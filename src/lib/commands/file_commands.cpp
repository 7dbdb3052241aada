// Recording files, leftover recordings, compression and import.

#include <chrono>

#include "base/try.h"
#include "base/utf8.h"
#include "lib/commands/args.h"
#include "lib/commands/bodies.h"
#include "recording/file_manager.h"
#include "recording/files.h"
#include "recording/leftovers.h"
#include "recording/path_guard.h"
#include "recording/recordings_dir.h"
#include "recording_opus/import_transcode.h"
#include "recording_opus/m4a.h"
#include "recording_opus/ogg_opus.h"

namespace velka::lib::commands {

using recording::PathGuard;

namespace {

// Carries an error text over unchanged and turns a value into JSON with whichever to_json overload
// fits T.
template <typename T>
Reply record_reply(const std::expected<T, std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return json_reply(to_json(*result));
}

// Runs `body` on the blocking pool and answers the call from its result; a job that failed to
// complete is answered with `join_failure_prefix` and the runtime's description.
template <typename T>
void answer_from_blocking_pool(const AppHandle& app, CommandCall call,
                               std::function<std::expected<T, std::string>()> body,
                               std::string_view join_failure_prefix) {
  using Result = std::expected<T, std::string>;
  // Two layers of failure meet here: the outer expected tells whether the job completed, the inner
  // one what the body returned. The callback owns the call and a string copy of the prefix, since
  // both are needed after this function has returned.
  app.runtime().spawn_blocking<Result>(
      std::move(body), [call = std::move(call), prefix = std::string(join_failure_prefix)](
                           std::expected<Result, std::string> joined) {
        if (!joined) {
          // With the prefix "Opus compression task failed: " and the runtime text "x", the caller
          // sees "Opus compression task failed: x".
          call.responder.reject(prefix + joined.error());
          return;
        }
        // An error from the body itself goes out without the prefix, so callers can tell it from a
        // job that never finished.
        answer(call, record_reply(*joined));
      });
}

}  // namespace

// Answers raw bytes rather than JSON. The file reader's result goes straight into a successful
// reply, so the only rejection made here is for the path argument.
Reply read_recording_file(const AppHandle& app, const CommandCall& call) {
  const auto path = VELKA_TRY(Args(call).text("path"));
  return bytes_reply(recording::read_recording_file(PathGuard::for_app(app), path));
}

// Arguments are read in the order path, offset, length, and the first bad one decides the error.
// The offset is 64-bit but the length 32-bit, so one chunk can ask for at most 4294967295 bytes,
// while later chunks can start beyond that.
Reply read_recording_file_chunk(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const auto path = VELKA_TRY(args.text("path"));
  const auto offset = VELKA_TRY(args.u64("offset"));
  const auto length = VELKA_TRY(args.u32("length"));
  return bytes_reply(
      recording::read_recording_file_chunk(PathGuard::for_app(app), path, offset, length));
}

Reply recording_file_size(const AppHandle& app, const CommandCall& call) {
  const auto path = VELKA_TRY(Args(call).text("path"));
  const auto size = VELKA_TRY(recording::recording_file_size(PathGuard::for_app(app), path));
  // The size is sent as a bare JSON number: 2048 bytes give 2048, not "2048".
  return json_reply(std::to_string(size));
}

// Both arguments are decoded before anything is written, so a malformed byte list leaves the
// target file alone.
Reply save_bytes_to_file(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const auto path = VELKA_TRY(args.text("path"));
  const auto bytes = VELKA_TRY(args.byte_list("bytes"));
  if (auto saved = recording::save_bytes_to_file(PathGuard::for_app(app), path, bytes); !saved) {
    return std::unexpected(saved.error());
  }
  return null_reply();
}

// A failure rejects the call with its text, while a plain false is still a successful answer;
// callers have to handle both.
Reply reveal_in_finder(const AppHandle& app, const CommandCall& call) {
  const auto path = VELKA_TRY(Args(call).text("path"));
  return bool_reply(VELKA_TRY(recording::reveal_in_file_manager(
      PathGuard::for_app(app), *recording::file_manager(app), path)));
}

Reply recordings_dir_path(const AppHandle& app, const CommandCall&) {
  const auto dir = VELKA_TRY(recording::recordings_dir(app));
  return string_reply(base::path_text(dir));
}

// Answers null whatever became of the file: no outcome of the removal is passed on, and only a bad
// path argument rejects.
Reply cleanup_recording_file(const AppHandle& app, const CommandCall& call) {
  const auto path = VELKA_TRY(Args(call).text("path"));
  recording::cleanup_recording_file(PathGuard::for_app(app), path);
  return null_reply();
}

// The current time is read once and passed in, so all entries of one listing are judged against
// the same moment.
Reply list_orphaned_recordings(const AppHandle& app, const CommandCall&) {
  return json_reply(to_json(recording::list_leftover_recordings(
      recording::leftover_listing_dirs(app), std::chrono::system_clock::now())));
}

Reply cleanup_orphaned_recording_files(const AppHandle& app, const CommandCall& call) {
  // Leaving out keepPaths is the same as sending an empty list: the sweep then gets no path to
  // spare. A list that cannot be read rejects the call before the sweep starts.
  const auto keep =
      VELKA_TRY(Args(call).optional_path_list("keepPaths")).value_or(std::vector<std::string>{});
  return json_reply(
      std::to_string(recording::count_removed_orphans(recording::orphan_sweep_dirs(app), keep)));
}

// The path is read first because the call is moved into the helper afterwards. The guard is built
// here and captured by value, so the job on the blocking pool works with its own guard and path
// and needs no app handle.
void compress_recording_file(const AppHandle& app, CommandCall call) {
  auto path = Args(call).text("path");
  if (!path) return answer(call, std::unexpected(path.error()));
  answer_from_blocking_pool<recording::RecordingResult>(
      app, std::move(call),
      [guard = PathGuard::for_app(app), path = std::move(*path)] {
        return recording_opus::compress_to_m4a_task(guard, path);
      },
      "Compression task failed: ");
}

// Takes the same steps as compress_recording_file, with the Opus encoder and its own failure
// prefix.
void compress_recording_file_opus(const AppHandle& app, CommandCall call) {
  auto path = Args(call).text("path");
  if (!path) return answer(call, std::unexpected(path.error()));
  answer_from_blocking_pool<recording::RecordingResult>(
      app, std::move(call),
      [guard = PathGuard::for_app(app), path = std::move(*path)] {
        return recording_opus::compress_opus_task(guard, path);
      },
      "Opus compression task failed: ");
}

// ffmpeg is waited for on the blocking pool, so no worker is held while it runs.
void transcode_import_to_opus(const AppHandle& app, CommandCall call) {
  auto path = Args(call).text("path");
  if (!path) return answer(call, std::unexpected(path.error()));
  // The guard and the temporary directory are settled before the job starts, and the job owns
  // both. The prefix is empty, so if the job does not complete, the runtime's description is the
  // whole error text.
  answer_from_blocking_pool<recording_opus::ImportTranscodeResult>(
      app, std::move(call),
      [guard = PathGuard::for_app(app), temp_dir = recording::private_temp_dir(),
       path = std::move(*path)] {
        return recording_opus::transcode_import_to_opus(guard, temp_dir, path);
      },
      "");
}

}  // namespace velka::lib::commands
