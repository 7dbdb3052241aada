/*
 * Picks the runtime folder, creates it if needed and checks owner and mode through an open
 * descriptor before returning its path.
 */
#include "framework/plugins/runtime_dir.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velka::framework::plugins {

namespace {

std::string system_error(std::string_view what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

}  // namespace

std::expected<std::filesystem::path, std::string> private_runtime_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path dir;
  if (runtime != nullptr && std::filesystem::path(runtime).is_absolute() &&
      std::filesystem::is_directory(runtime)) {
    dir = std::filesystem::path(runtime) / "velka";
  } else {
    // The user id in the name keeps users apart in the shared temporary folder.
    dir = std::filesystem::temp_directory_path() / fmt::format("velka-{}", ::geteuid());
  }
  // An existing entry is accepted here because the checks below examine it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(system_error("create " + dir.string()));
  }
  // Owner and mode are read and changed through this descriptor, so they concern one and the same
  // directory; O_NOFOLLOW refuses a symbolic link as the last component.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error("open " + dir.string()));
  struct stat info {};
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = system_error("stat " + dir.string());
  } else if (info.st_uid != ::geteuid()) {
    // Mode 0755 & 0077 leaves 0055, so it is narrowed; 0700 leaves 0 and stays.
    problem = fmt::format("{} belongs to another user", dir.string());
  } else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) {
    problem = system_error("chmod " + dir.string());
  }
  ::close(fd);
  if (!problem.empty()) return std::unexpected(problem);
  return dir;
}

}  // namespace velka::framework::plugins
