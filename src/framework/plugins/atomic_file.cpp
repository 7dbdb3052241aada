/*
 * Fills a hidden temporary file in the target's own folder and renames it over the target as the
 * last step that can fail, so an error leaves the old file as it was.
 */
#include "framework/plugins/atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velka::framework::plugins {

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents, mode_t mode) {
  const auto fail = [&](std::string_view step) {
    return std::unexpected(fmt::format("{} {}: {}", step, path.string(), std::strerror(errno)));
  };
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail("create a temporary file for");
  // The message is built first, because close and unlink may overwrite errno.
  const auto abandon = [&](std::string_view step) {
    auto error = fail(step);
    ::close(fd);
    ::unlink(temp.c_str());
    return error;
  };
  std::string_view rest = contents;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon("write");
    // A write may take only part of the data; the loop goes on with the rest.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // mkostemp creates the file as 0600, and fchmod, unlike open, ignores the umask.
  if (::fchmod(fd, mode) != 0) return abandon("set the mode of");
  if (::fsync(fd) != 0) return abandon("flush");
  if (::close(fd) != 0) {
    auto error = fail("close");
    ::unlink(temp.c_str());
    return error;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto error = fail("replace");
    ::unlink(temp.c_str());
    return error;
  }
  // Flushing the folder makes the rename itself durable; failures here are not reported.
  if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace velka::framework::plugins
