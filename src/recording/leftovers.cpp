/*
 * Finds take files that remain on disk, either to list them or to delete them. Both paths
 * recognise a take by its file name and treat files with the same stem as one take, so a WAV and
 * its Ogg belong together. The listing looks into each file, drops what is too small, too fresh or
 * without samples, keeps one file per stem and sorts the newest first. The sweep goes by name,
 * file type and the stems to keep, not by age or size. Directories that cannot be resolved or read
 * are passed over silently.
 */
#include "recording/leftovers.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/log_text.h"
#include "base/utf8.h"
#include "recording/path_guard.h"
#include "recording/recordings_dir.h"
#include "recording/wav.h"

namespace velka::recording {

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

constexpr std::uint64_t kMinimumSize = 1024;
// A file modified less than this long ago is taken to be still in progress and is left out of the
// listing.
constexpr auto kStillWriting = std::chrono::seconds(30);
// Ogg durations are estimated at 32 kbit/s.
constexpr double kOggBytesPerSecond = 4000.0;
constexpr std::uint32_t kOggSampleRate = 48000;
constexpr std::uint32_t kUnreadableWavRate = 44100;

// Answers the text after the last dot, or nothing without a dot. Case matters to the caller: "WAV"
// is not "wav".
std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Only the last extension goes, so "a.b.wav" gives "a.b", the same stem std::filesystem gives for
// the kept paths. Without a dot the whole name is the stem.
std::string stem_of(std::string_view name) { return std::string(name.substr(0, name.rfind('.'))); }

// Whole seconds and nanoseconds are joined to milliseconds: 2 s and 500000000 ns give 2500. Times
// before 1970 become 0, since a negative value would wrap in the unsigned result.
std::uint64_t modified_ms(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

bool still_being_written(const struct stat& info, system_clock::time_point now) {
  const system_clock::time_point modified{std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec))};
  // A modification time in the future does not count as fresh; otherwise a clock that was set back
  // could hide a file for long. A file changed 10 s ago is fresh, one changed exactly 30 s ago is
  // not.
  return modified <= now && now - modified < kStillWriting;
}

// The description of a take file, or nothing when it is not listed.
std::optional<RecordingFile> describe(const fs::path& path, const struct stat& info, bool is_ogg) {
  RecordingFile file;
  file.file_path = base::path_text(path);
  file.file_size = static_cast<std::uint64_t>(info.st_size);
  file.modified_ms = modified_ms(info);
  if (is_ogg) {
    file.sample_rate = kOggSampleRate;
    // Only the size is used, the Ogg file is not opened: 40000 bytes count as 10 seconds.
    file.duration_sec = static_cast<double>(file.file_size) / kOggBytesPerSecond;
    return file;
  }
  auto header = read_wav_header(path);
  if (!header) {
    file.sample_rate = kUnreadableWavRate;
    return file;
  }
  if (header->sample_count == 0) return std::nullopt;
  file.sample_rate = header->sample_rate;
  // A rate of zero would make the division meaningless, so the duration is then left as it was.
  if (header->sample_rate != 0) {
    file.duration_sec =
        static_cast<double>(header->sample_count) / static_cast<double>(header->sample_rate);
  }
  return file;
}

struct Candidate {
  RecordingFile file;
  bool is_ogg = false;
};

// Whether `next` takes the place of `held` for the same stem.
bool replaces(const Candidate& held, const Candidate& next) {
  // An Ogg beats a WAV whatever their times. Between two of the same kind the later one wins, and
  // on equal times the one already held stays.
  if (held.is_ogg != next.is_ogg) return next.is_ogg;
  return next.file.modified_ms > held.file.modified_ms;
}

// A template because the directory functions may answer different value types; a failed one adds
// nothing and its error is dropped.
template <typename T>
void add_if_resolved(std::vector<fs::path>& dirs, const std::expected<T, std::string>& dir) {
  if (dir) dirs.push_back(*dir);
}

}  // namespace

bool is_take_file_name(std::string_view name) {
  const std::string_view extension = extension_of(name);
  return name.starts_with(kTakePrefix) && (extension == "wav" || extension == "ogg") &&
         base::is_valid_utf8(name);
}

std::vector<fs::path> leftover_listing_dirs(const framework::AppHandle& app) {
  std::vector<fs::path> dirs;
  add_if_resolved(dirs, recordings_dir(app));
  add_if_resolved(dirs, private_temp_dir());
  return dirs;
}

// Unlike the listing, the sweep also covers the application's data directory.
std::vector<fs::path> orphan_sweep_dirs(const framework::AppHandle& app) {
  std::vector<fs::path> dirs;
  add_if_resolved(dirs, app.app_data_dir());
  add_if_resolved(dirs, recordings_dir(app));
  add_if_resolved(dirs, private_temp_dir());
  return dirs;
}

// The time is passed in, so one call judges all files against the same moment. The results come
// from all directories together, which lets a stem found in two of them compete for one entry.
std::vector<RecordingFile> list_leftover_recordings(const std::vector<fs::path>& dirs,
                                                    system_clock::time_point now) {
  std::vector<Candidate> best;
  std::unordered_map<std::string, std::size_t> index_of_stem;
  std::set<fs::path> seen;
  for (const auto& dir : dirs) {
    std::error_code error;
    // Errors go to the error code and end this directory's loop without throwing; what was found
    // so far is kept.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (!is_take_file_name(name)) continue;
      std::error_code canonical_error;
      fs::path canonical = fs::canonical(path, canonical_error);
      if (!seen.insert(canonical_error ? path : canonical).second) continue;
      // Only regular files: a link named like a take is not one of ours.
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (static_cast<std::uint64_t>(info.st_size) < kMinimumSize) continue;
      if (still_being_written(info, now)) continue;
      const bool is_ogg = extension_of(name) == "ogg";
      auto file = describe(path, info, is_ogg);
      if (!file) continue;

      Candidate candidate{std::move(*file), is_ogg};
      // The index is the position the candidate will take if its stem is new, so push_back must
      // follow at once. A replacement reuses the slot, which keeps the stored indices valid.
      const auto [slot, inserted] = index_of_stem.try_emplace(stem_of(name), best.size());
      if (inserted) {
        best.push_back(std::move(candidate));
      } else if (replaces(best[slot->second], candidate)) {
        best[slot->second] = std::move(candidate);
      }
    }
  }
  std::vector<RecordingFile> files;
  files.reserve(best.size());
  for (auto& candidate : best) files.push_back(std::move(candidate.file));
  // The sort is stable, so files with equal times stay in the order in which their stems were
  // first found.
  std::ranges::stable_sort(files, std::ranges::greater(), &RecordingFile::modified_ms);
  return files;
}

// There is no check for files still being written here, so keep_stems must name every take that
// has to survive, including one in progress.
std::uint64_t sweep_orphan_artifacts(const fs::path& dir, const std::set<std::string>& keep_stems) {
  std::uint64_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    std::error_code status_error;
    // is_regular_file follows symbolic links, so links need the second test to be left alone.
    if (!it->is_regular_file(status_error) || it->is_symlink(status_error)) continue;
    if (!is_take_file_name(name) || keep_stems.contains(stem_of(name))) continue;
    if (unlink(path.c_str()) == 0) {
      fmt::print("[Recording] cleaned up orphan artifact {}\n",
                 base::escape_controls(path.string()));
      ++removed;
    } else {
      fmt::print(stderr, "[Recording] failed to clean up orphan artifact {}: {}\n",
                 base::escape_controls(path.string()), std::strerror(errno));
    }
  }
  return removed;
}

std::uint64_t count_removed_orphans(const std::vector<fs::path>& dirs,
                                    const std::vector<std::string>& keep_paths) {
  std::set<std::string> keep_stems;
  // Reducing the paths to stems protects both formats in every directory: keeping "/x/a.wav" also
  // keeps an "a.ogg" elsewhere.
  for (const auto& kept : keep_paths) keep_stems.insert(fs::path(kept).stem().string());
  std::uint64_t removed = 0;
  std::vector<fs::path> swept;
  for (const auto& dir : dirs) {
    // Directories are compared as written, so a path that occurs twice in the list is swept once.
    if (std::ranges::find(swept, dir) != swept.end()) continue;
    swept.push_back(dir);
    removed += sweep_orphan_artifacts(dir, keep_stems);
  }
  return removed;
}

}  // namespace velka::recording
