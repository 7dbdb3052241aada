// Putting a file in place in one step: the contents go to a temporary file beside it, reach the
// disk, and are moved under the file's name, so readers see either the old file (or none) or the
// whole new one, never a part.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::base {

enum class FileStep { kCreateTemporary, kWrite, kSetMode, kFlush, kClose, kMove };

// The step that failed and its errno. Moving without replacing fails with EEXIST when the file is
// there; the temporary file is gone after any failure.
struct FileStepError {
  FileStep step;
  int error;
};

enum class ExistingFile { kReplace, kKeep };

// Writes `contents` with `mode` to a temporary file beside `path`, flushes it, moves it to `path`
// (replacing a file there, or failing when one exists) and flushes the folder.
std::expected<void, FileStepError> put_file(const std::filesystem::path& path,
                                            std::string_view contents, mode_t mode,
                                            ExistingFile existing);

// put_file replacing what is there; the error reads "{step} {path}: {reason}" with the steps
// "create a temporary file for", "write", "set the mode of", "flush", "close" and "replace".
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents, mode_t mode);

}  // namespace velka::base
