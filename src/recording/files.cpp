#include "recording/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "base/fd.h"
#include "base/utf8.h"

namespace velka::recording {

namespace fs = std::filesystem;

namespace {

std::string last_error() { return std::strerror(errno); }

base::Fd open_for_reading(const fs::path& path) {
  return base::Fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

// Reads into `out` until it is full or the file ends; answers the bytes read or the error text.
std::expected<std::size_t, std::pair<std::size_t, std::string>> fill(int fd,
                                                                     std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = read(fd, out.data() + filled, out.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::pair(filled, last_error()));
    }
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

std::expected<FileBytes, std::string> read_whole(const PathGuard& guard, const std::string& path) {
  auto resolved = guard.readable(path);
  if (!resolved) return std::unexpected(resolved.error());
  const base::Fd fd = open_for_reading(resolved->path);
  if (!fd.valid()) return std::unexpected(last_error());
  FileBytes bytes;
  struct stat info {};
  if (fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::array<std::uint8_t, 65536> buffer{};
  while (true) {
    auto got = fill(fd.get(), buffer);
    if (!got) return std::unexpected(got.error().second);
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    if (*got < buffer.size()) return bytes;
  }
}

std::expected<void, std::string> write_to(const WriteTarget& target,
                                          std::span<const std::uint8_t> bytes) {
  const int flags =
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (target.follow_links ? 0 : O_NOFOLLOW);
  base::Fd fd(open(target.path.c_str(), flags, 0666));
  if (!fd.valid()) return std::unexpected(last_error());
  if (auto written = base::write_all(fd.get(), std::as_bytes(bytes)); !written) {
    return std::unexpected(std::strerror(written.error().error));
  }
  if (auto closed = fd.close(); !closed) return std::unexpected(std::strerror(closed.error()));
  return {};
}

}  // namespace

std::expected<std::uint64_t, std::string> recording_file_size(const PathGuard& guard,
                                                              const std::string& path) {
  auto resolved = guard.readable(path);
  struct stat info {};
  if (resolved && stat(resolved->path.c_str(), &info) == 0) {
    return static_cast<std::uint64_t>(info.st_size);
  }
  return std::unexpected(
      fmt::format("failed to stat {}: {}", path, resolved ? last_error() : resolved.error()));
}

FileBytes read_recording_file(const PathGuard& guard, const std::string& path) {
  auto bytes = read_whole(guard, path);
  if (!bytes) {
    fmt::print(stderr, "[Recording] Failed to read file {}: {}\n", path, bytes.error());
    return {};
  }
  fmt::print("[Recording] Read {} bytes from {}\n", bytes->size(), path);
  return std::move(*bytes);
}

FileBytes read_recording_file_chunk(const PathGuard& guard, const std::string& path,
                                    std::uint64_t offset, std::uint32_t length) {
  auto resolved = guard.readable(path);
  if (!resolved) {
    fmt::print(stderr, "[Recording] chunk open failed {}: {}\n", path, resolved.error());
    return {};
  }
  const base::Fd fd = open_for_reading(resolved->path);
  if (!fd.valid()) {
    fmt::print(stderr, "[Recording] chunk open failed {}: {}\n", path, last_error());
    return {};
  }
  const bool in_range = offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (!in_range || lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    fmt::print(stderr, "[Recording] chunk seek failed {}@{}: {}\n", path, offset,
               in_range ? last_error() : std::strerror(EINVAL));
    return {};
  }
  FileBytes bytes(std::min(length, kMaxChunkBytes));
  auto filled = fill(fd.get(), bytes);
  if (!filled) {
    fmt::print(stderr, "[Recording] chunk read failed {}@{}+{}: {}\n", path, offset,
               filled.error().first, filled.error().second);
    return {};
  }
  bytes.resize(*filled);
  return bytes;
}

std::expected<void, std::string> save_bytes_to_file(const PathGuard& guard, const std::string& path,
                                                    std::span<const std::uint8_t> bytes) {
  auto target = guard.writable(path);
  if (!target) return std::unexpected(fmt::format("failed to write {}: {}", path, target.error()));
  if (auto written = write_to(*target, bytes); !written) {
    return std::unexpected(fmt::format("failed to write {}: {}", path, written.error()));
  }
  return {};
}

std::expected<bool, std::string> reveal_in_file_manager(const PathGuard& guard,
                                                        FileManager& file_manager,
                                                        const std::string& path) {
  auto resolved = guard.readable(path);
  if (!resolved) return std::unexpected(fmt::format("{}: {}", path, resolved.error()));
  std::error_code error;
  const fs::file_status status = fs::status(resolved->path, error);
  if (error || !fs::exists(status)) return false;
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
    fmt::print(stderr, "[Recording] failed to clean up {}: {}\n", path, entry.error());
    return;
  }
  if (unlink(entry->c_str()) == 0) {
    fmt::print("[Recording] cleaned up {}\n", path);
  } else {
    fmt::print(stderr, "[Recording] failed to clean up {}: {}\n", path, last_error());
  }

  const std::string stem = entry->stem().string();
  if (stem.empty() || !base::is_valid_utf8(stem)) return;
  for (const char* extension : {"ogg", "wav"}) {
    const fs::path candidate = entry->parent_path() / (stem + "." + extension);
    struct stat info {};
    if (candidate == *entry || stat(candidate.c_str(), &info) != 0) continue;
    if (unlink(candidate.c_str()) == 0) {
      fmt::print("[Recording] cleaned up sibling {}\n", candidate.string());
    } else {
      fmt::print(stderr, "[Recording] failed to clean up sibling {}: {}\n", candidate.string(),
                 last_error());
    }
  }
}

}  // namespace velka::recording
