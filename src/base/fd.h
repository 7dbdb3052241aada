// File descriptors: an owner that closes them, and writes that finish what they start.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velka::base {

// Owns a descriptor and closes it when it goes out of scope, unless released.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now and answers the errno of a failed close.
  std::expected<void, int> close();

 private:
  int fd_ = -1;
};

inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Opens `path` with `flags` (close-on-exec added) only when it is a regular file. The open itself
// does not block, so a FIFO or a device is refused with kNotRegularFile at once instead of
// waiting for a peer; other failures answer the system's text.
std::expected<Fd, std::string> open_regular_file(const std::filesystem::path& path, int flags,
                                                 mode_t mode = 0666);

// A new file and its descriptor, open for writing.
struct NewFile {
  std::filesystem::path path;
  Fd fd;
};

// Creates a new file, never opening one that exists: `path` itself or, while the name is taken,
// the same name with "_2", "_3", ... before its extension, up to `names` names. Only a taken name
// moves on to the next; any other failure answers the system's text at once.
std::expected<NewFile, std::string> create_new_file(const std::filesystem::path& path,
                                                    mode_t mode = 0644, int names = 1000);

// A write that stopped early: the errno, and how many bytes reached the file before it.
struct WriteError {
  int error = 0;
  std::size_t written = 0;
};

// Writes all of `bytes` at the file position, going on after interrupted calls.
std::expected<void, WriteError> write_all(int fd, std::span<const std::byte> bytes);
std::expected<void, WriteError> write_all(int fd, std::string_view bytes);
// The same at offset `at`, leaving the file position where it is.
std::expected<void, WriteError> pwrite_all(int fd, std::span<const std::byte> bytes, off_t at);
// The same on a socket, without a SIGPIPE when the peer has gone.
std::expected<void, WriteError> send_all(int socket, std::string_view bytes);

}  // namespace velka::base
