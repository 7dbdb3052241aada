#include "base/fd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velka::base {

namespace {

// Calls `write_some(done)` until all `size` bytes are written; a call answers the bytes it wrote
// or -1 with errno set. A call that writes nothing counts as an I/O error.
template <typename WriteSome>
std::expected<void, WriteError> write_fully(std::size_t size, WriteSome&& write_some) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write_some(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(WriteError{n < 0 ? errno : EIO, done});
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, int> Fd::close() {
  if (::close(release()) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, WriteError> write_all(int fd, std::span<const std::byte> bytes) {
  return write_fully(bytes.size(), [&](std::size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

std::expected<void, WriteError> write_all(int fd, std::string_view bytes) {
  return write_all(fd, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::expected<void, WriteError> pwrite_all(int fd, std::span<const std::byte> bytes, off_t at) {
  return write_fully(bytes.size(), [&](std::size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
  });
}

std::expected<void, WriteError> send_all(int socket, std::string_view bytes) {
  return write_fully(bytes.size(), [&](std::size_t done) {
    return ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
  });
}

}  // namespace velka::base
