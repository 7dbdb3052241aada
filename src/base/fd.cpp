/*
 * Opens, creates, writes and closes files through raw system calls, turning errno into returned
 * errors. Both open functions hold the descriptor in an Fd from the start, so each early return
 * closes it. The write functions differ only in the system call they pass to write_fully, which
 * owns the loop over short writes.
 */
#include "base/fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velka::base {

namespace {

// Calls `write_some(done)` until all `size` bytes are written; a call answers the bytes it wrote
// or -1 with errno set. A call that writes nothing counts as an I/O error.
template <typename WriteSome>
std::expected<void, WriteError> write_fully(std::size_t size, WriteSome&& write_some) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write_some(done);
    // A signal arrived before anything was written, so the same offset is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(WriteError{n < 0 ? errno : EIO, done});
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its dead number.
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
  // Releasing first means the destructor cannot close the number again, even when this close
  // fails. On an empty Fd the call fails with EBADF.
  if (::close(release()) != 0) return std::unexpected(errno);
  return {};
}

std::expected<Fd, std::string> open_regular_file(const std::filesystem::path& path, int flags,
                                                 mode_t mode) {
  Fd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
  // A FIFO opened for writing without a reader fails with ENXIO instead of waiting.
  if (!fd.valid()) {
    return std::unexpected(errno == ENXIO ? std::string(kNotRegularFile) : std::strerror(errno));
  }
  // Checks the opened descriptor rather than the path, so the answer holds even if the path is
  // replaced meanwhile.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotRegularFile));
  // O_NONBLOCK was only for the open. This clears it even if the caller passed it in `flags`.
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return std::unexpected(std::strerror(errno));
  }
  return fd;
}

std::expected<NewFile, std::string> create_new_file(const std::filesystem::path& path, mode_t mode,
                                                    int names) {
  std::filesystem::path candidate = path;
  for (int n = 1; n <= names; ++n) {
    if (n > 1) {
      // Builds from the original path each time: "log.txt" is followed by "log_2.txt" and
      // "log_3.txt", not "log_2_3.txt".
      candidate = path.parent_path() /
                  (path.stem().string() + "_" + std::to_string(n) + path.extension().string());
    }
    // O_EXCL makes the existence check and the creation one step, so two processes cannot both get
    // the same name.
    Fd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.valid()) return NewFile{std::move(candidate), std::move(fd)};
    if (errno != EEXIST) break;
  }
  return std::unexpected(std::strerror(errno));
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
    // pwrite does not move the file position, so each round has to add the bytes already done to
    // the offset.
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
  });
}

std::expected<void, WriteError> send_all(int socket, std::string_view bytes) {
  return write_fully(bytes.size(), [&](std::size_t done) {
    return ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
  });
}

}  // namespace velka::base
