/*
 * Writes a file under a temporary name and moves it into place once its contents, mode and close
 * have all succeeded. put_file runs the steps in order and reports the failing one with its errno,
 * which replace_file turns into a message. The order matters: flushing before the move keeps the
 * final name from pointing at data that has not reached the disk.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fd.h"

namespace velka::base {

namespace {

// Moves `from` to `to` unless `to` exists; answers errno (EEXIST when it does).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two codes mean that the no-replace flag is unsupported. Any other error, EEXIST
  // included, is the final answer and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename without replacing: a hard link fails just the same on EEXIST.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int move_file(const std::filesystem::path& from, const std::filesystem::path& to,
              ExistingFile existing) {
  if (existing == ExistingFile::kKeep) return rename_no_replace(from, to);
  // rename swaps the name in one step, so `to` is never absent in between.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Flushes the directory entry that the move changed. This is best effort: the new file is already
// in place, so a failure here is not reported.
void sync_folder(const std::filesystem::path& folder) {
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

std::string_view step_text(FileStep step) {
  switch (step) {
    case FileStep::kCreateTemporary:
      return "create a temporary file for";
    case FileStep::kWrite:
      return "write";
    case FileStep::kSetMode:
      return "set the mode of";
    case FileStep::kFlush:
      return "flush";
    case FileStep::kClose:
      return "close";
    case FileStep::kMove:
      return "replace";
  }
  return "write";
}

}  // namespace

std::expected<void, FileStepError> put_file(const std::filesystem::path& path,
                                            std::string_view contents, mode_t mode,
                                            ExistingFile existing) {
  // The temporary file sits in the target's own folder because a rename cannot cross file systems.
  // For "/a/b.json" the template is "/a/.b.json.XXXXXX".
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name back into `temp`, which the clean-up and the move then use.
  Fd file(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600, created exclusively
  if (!file.valid()) return std::unexpected(FileStepError{FileStep::kCreateTemporary, errno});
  // errno is passed in as an argument, so it is read before unlink can overwrite it.
  const auto abandon = [&temp](FileStep step, int error) {
    ::unlink(temp.c_str());
    return std::unexpected(FileStepError{step, error});
  };
  if (auto written = write_all(file.get(), contents); !written) {
    return abandon(FileStep::kWrite, written.error().error);
  }
  // The mode is set before the flush and the move, so the file never appears under its final name
  // with the temporary 0600 in place of `mode`.
  if (::fchmod(file.get(), mode) != 0) return abandon(FileStep::kSetMode, errno);
  if (::fsync(file.get()) != 0) return abandon(FileStep::kFlush, errno);
  // Closing is checked because some file systems report a write error only then.
  if (auto closed = file.close(); !closed) return abandon(FileStep::kClose, closed.error());
  if (const int error = move_file(temp, path, existing); error != 0) {
    return abandon(FileStep::kMove, error);
  }
  sync_folder(path.parent_path());
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents, mode_t mode) {
  auto put = put_file(path, contents, mode, ExistingFile::kReplace);
  if (!put) {
    return std::unexpected(fmt::format("{} {}: {}", step_text(put.error().step), path.string(),
                                       std::strerror(put.error().error)));
  }
  return {};
}

}  // namespace velka::base
