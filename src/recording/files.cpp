/*
 * Carries out file operations on paths given as text, each of which first asks the PathGuard for
 * the path it may use and stops if that is refused. Reads share one positioned read loop, used
 * either until the end of the file or for a single bounded chunk. The two read functions log a
 * failure and answer no bytes, while size, save and reveal hand the error text back to the caller.
 * Caller text goes through escape_controls before it reaches a log line or an error message.
 */
#include "recording/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/fd.h"
#include "base/log_text.h"
#include "base/utf8.h"

namespace velka::recording {

namespace fs = std::filesystem;

namespace {

using base::escape_controls;

std::string last_error() { return std::strerror(errno); }

// O_NOFOLLOW makes the open fail when the last component is a symbolic link; links in earlier
// components are still followed.
std::expected<base::Fd, std::string> open_for_reading(const fs::path& path) {
  return base::open_regular_file(path, O_RDONLY | O_NOFOLLOW);
}

// Reads into `out` from `offset` until it is full or the file ends; answers the bytes read or the
// error text.
std::expected<std::size_t, std::pair<std::size_t, std::string>> fill(int fd,
                                                                     std::span<std::uint8_t> out,
                                                                     off_t offset) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // pread may deliver less than asked, so the loop moves both the destination and the file
    // offset by what has arrived so far. Only a zero result means the end of the file.
    const ssize_t n =
        pread(fd, out.data() + filled, out.size() - filled, offset + static_cast<off_t>(filled));
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the call before any data was read, so the same range is tried again.
      if (errno == EINTR) continue;
      // The count read before the error goes along with the text, because the chunk reader logs
      // it.
      return std::unexpected(std::pair(filled, last_error()));
    }
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

std::expected<FileBytes, std::string> read_whole(const PathGuard& guard, const std::string& path) {
  auto resolved = guard.readable(path);
  if (!resolved) return std::unexpected(resolved.error());
  const auto fd = open_for_reading(resolved->path);
  if (!fd) return std::unexpected(fd.error());
  FileBytes bytes;
  struct stat info {};
  // The reported size only reserves memory. The reads decide where the file ends, so a failed
  // fstat or a file that changes size does no harm to the loop.
  if (fstat(fd->get(), &info) == 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<std::uint8_t, 65536> buffer{};
  while (true) {
    // The bytes collected so far double as the next offset. A file of 100000 bytes gives 65536,
    // then 34464, and the short block ends the loop; one of exactly 65536 bytes needs a second,
    // empty read.
    auto got = fill(fd->get(), buffer, static_cast<off_t>(bytes.size()));
    if (!got) return std::unexpected(got.error().second);
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    if (*got < buffer.size()) return bytes;
  }
}

std::expected<void, std::string> write_to(const WriteTarget& target,
                                          std::span<const std::uint8_t> bytes) {
  // The flags leave out O_TRUNC: existing content is dropped by ftruncate only after
  // open_regular_file has accepted the file. Whether a final symbolic link may be followed is the
  // guard's decision, carried in the target.
  auto fd = base::open_regular_file(target.path,
                                    O_WRONLY | O_CREAT | (target.follow_links ? 0 : O_NOFOLLOW));
  if (!fd) return std::unexpected(fd.error());
  if (ftruncate(fd->get(), 0) != 0) return std::unexpected(last_error());
  if (auto written = base::write_all(fd->get(), std::as_bytes(bytes)); !written) {
    return std::unexpected(std::strerror(written.error().error));
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // save.
  if (auto closed = fd->close(); !closed) return std::unexpected(std::strerror(closed.error()));
  return {};
}

}  // namespace

std::expected<std::uint64_t, std::string> recording_file_size(const PathGuard& guard,
                                                              const std::string& path) {
  auto resolved = guard.readable(path);
  struct stat info {};
  // Two failures share the message below: a refusal by the guard brings its own text, a failed
  // stat the one for errno.
  if (resolved && stat(resolved->path.c_str(), &info) == 0) {
    return static_cast<std::uint64_t>(info.st_size);
  }
  return std::unexpected(fmt::format("failed to stat {}: {}", escape_controls(path),
                                     resolved ? last_error() : resolved.error()));
}

// An empty file and a failed read both answer no bytes; only the log tells them apart.
FileBytes read_recording_file(const PathGuard& guard, const std::string& path) {
  auto bytes = read_whole(guard, path);
  if (!bytes) {
    fmt::print(stderr, "[Recording] Failed to read file {}: {}\n", escape_controls(path),
               bytes.error());
    return {};
  }
  fmt::print("[Recording] Read {} bytes from {}\n", bytes->size(), escape_controls(path));
  return std::move(*bytes);
}

FileBytes read_recording_file_chunk(const PathGuard& guard, const std::string& path,
                                    std::uint64_t offset, std::uint32_t length) {
  auto resolved = guard.readable(path);
  // A refused path is put into the same expected type as a failed open, so one check below handles
  // both.
  auto fd = resolved ? open_for_reading(resolved->path)
                     : std::expected<base::Fd, std::string>(std::unexpect, resolved.error());
  if (!fd) {
    fmt::print(stderr, "[Recording] chunk open failed {}: {}\n", escape_controls(path), fd.error());
    return {};
  }
  // At or past the end there is nothing to read, however far past.
  struct stat info {};
  // The unsigned comparison comes before the cast to off_t, so an offset too large for the signed
  // type never reaches fill().
  if (fstat(fd->get(), &info) != 0 || offset >= static_cast<std::uint64_t>(info.st_size)) {
    return {};
  }
  // The cap bounds the allocation whatever length is asked for. The buffer is cut to the bytes
  // really read afterwards: offset 900 and length 400 in a file of 1000 bytes answer 100.
  FileBytes bytes(std::min(length, kMaxChunkBytes));
  auto filled = fill(fd->get(), bytes, static_cast<off_t>(offset));
  if (!filled) {
    fmt::print(stderr, "[Recording] chunk read failed {}@{}+{}: {}\n", escape_controls(path),
               offset, filled.error().first, filled.error().second);
    return {};
  }
  bytes.resize(*filled);
  return bytes;
}

std::expected<void, std::string> save_bytes_to_file(const PathGuard& guard, const std::string& path,
                                                    std::span<const std::uint8_t> bytes) {
  auto target = guard.writable(path);
  if (!target) {
    return std::unexpected(
        fmt::format("failed to write {}: {}", escape_controls(path), target.error()));
  }
  if (auto written = write_to(*target, bytes); !written) {
    return std::unexpected(
        fmt::format("failed to write {}: {}", escape_controls(path), written.error()));
  }
  return {};
}

std::expected<bool, std::string> reveal_in_file_manager(const PathGuard& guard,
                                                        FileManager& file_manager,
                                                        const std::string& path) {
  auto resolved = guard.readable(path);
  if (!resolved) {
    return std::unexpected(fmt::format("{}: {}", escape_controls(path), resolved.error()));
  }
  std::error_code error;
  const fs::file_status status = fs::status(resolved->path, error);
  // A status that cannot be determined counts as nothing there, so it answers false and not an
  // error.
  if (error || !fs::exists(status)) return false;
  // A folder is opened itself; anything else is shown within the folder that holds it.
  auto started = fs::is_directory(status) ? file_manager.open_folder(resolved->path)
                                          : file_manager.show_file(resolved->path);
  if (!started) {
    return std::unexpected(fmt::format("Failed to invoke the file manager: {}", started.error()));
  }
  return true;
}

void cleanup_recording_file(const PathGuard& guard, const std::string& path) {
  auto entry = guard.owned_entry(path);
  if (!entry) {
    fmt::print(stderr, "[Recording] failed to clean up {}: {}\n", escape_controls(path),
               entry.error());
    return;
  }
  // unlink removes the directory entry, so for a symbolic link the link goes and its target stays.
  if (unlink(entry->c_str()) == 0) {
    fmt::print("[Recording] cleaned up {}\n", escape_controls(path));
  } else {
    fmt::print(stderr, "[Recording] failed to clean up {}: {}\n", escape_controls(path),
               last_error());
  }

  // The siblings are tried even when the first deletion failed. For "a.wav" that leaves "a.ogg";
  // for a name with another extension both candidates are tried.
  const std::string stem = entry->stem().string();
  if (stem.empty() || !base::is_valid_utf8(stem)) return;
  for (const char* extension : {"ogg", "wav"}) {
    const fs::path candidate = entry->parent_path() / (stem + "." + extension);
    struct stat info {};
    // A sibling that does not exist is the normal case and is passed over without a log line.
    if (candidate == *entry || stat(candidate.c_str(), &info) != 0) continue;
    if (unlink(candidate.c_str()) == 0) {
      fmt::print("[Recording] cleaned up sibling {}\n", escape_controls(candidate.string()));
    } else {
      fmt::print(stderr, "[Recording] failed to clean up sibling {}: {}\n",
                 escape_controls(candidate.string()), last_error());
    }
  }
}

}  // namespace velka::recording
