/*
 * Chooses a folder for temporary files and makes sure it belongs to the current user alone.
 * private_temp_dir prefers the session's runtime folder and turns to the data folder only when
 * that one is unset or does not qualify. If ensure_private_dir then fails on the chosen folder,
 * the error is returned and the other place is not tried.
 */
#include "recording/temp_dir.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velka::recording {

namespace {

constexpr mode_t kPrivateMode = 0700;

bool is_private_dir(const std::filesystem::path& dir) {
  // lstat judges the entry itself, so a symbolic link does not pass. Group or other bits
  // disqualify: 0700 passes, 0750 does not.
  struct stat info {};
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

// The session's runtime folder when it is absolute and private to this user.
std::optional<std::filesystem::path> runtime_dir() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr) return std::nullopt;
  const std::filesystem::path dir(value);
  if (!dir.is_absolute() || !is_private_dir(dir)) return std::nullopt;
  return dir;
}

std::unexpected<std::string> failure(const std::filesystem::path& dir, std::string_view reason) {
  return std::unexpected(fmt::format("private temp dir {}: {}", dir.string(), reason));
}

}  // namespace

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
  if (mkdir(dir.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    return failure(dir, std::strerror(errno));
  }
  // The checks and the mode change below go through one descriptor, so they concern the same
  // folder even if the path is renamed meanwhile. O_NOFOLLOW refuses a link as the last component.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure(dir, std::strerror(errno));
  struct stat info {};
  std::optional<std::string> problem;
  // Ownership is tested before the mode is touched. An existing folder at 0755 is narrowed to
  // 0700, and the 07777 mask makes leftover setgid or sticky bits count as a difference too.
  if (fstat(fd, &info) != 0) {
    problem = std::strerror(errno);
  } else if (info.st_uid != geteuid()) {
    problem = "owned by another user";
  } else if ((info.st_mode & 07777) != kPrivateMode && fchmod(fd, kPrivateMode) != 0) {
    problem = std::strerror(errno);
  }
  close(fd);
  if (problem) return failure(dir, *problem);
  return {};
}

std::expected<std::filesystem::path, std::string> private_temp_dir(
    const std::expected<std::filesystem::path, std::string>& data_dir) {
  std::filesystem::path dir;
  if (auto runtime = runtime_dir()) {
    dir = *runtime / "velka";
  } else if (data_dir) {
    std::error_code error;
    // ensure_private_dir creates one level only, so the data folder has to exist before "tmp" is
    // made.
    std::filesystem::create_directories(*data_dir, error);
    if (error) return failure(*data_dir / "tmp", error.message());
    dir = *data_dir / "tmp";
  } else {
    return std::unexpected(fmt::format("app_data_dir: {}", data_dir.error()));
  }
  if (auto ensured = ensure_private_dir(dir); !ensured) return std::unexpected(ensured.error());
  return dir;
}

std::expected<std::filesystem::path, std::string> private_temp_dir(
    const framework::AppHandle& app) {
  return private_temp_dir(app.app_data_dir());
}

}  // namespace velka::recording
