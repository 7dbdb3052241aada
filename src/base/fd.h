// File descriptors: an owner that closes them, and writes that finish what they start.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <span>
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
