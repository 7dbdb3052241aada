#include "activity_store/key_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "activity_store/text.h"

namespace velka::activity_store {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string errno_text(int error) { return std::strerror(error); }

// Closes a descriptor when it leaves scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and answers the close's error, if any.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::expected<std::string, std::string> new_key_digits() {
  std::array<unsigned char, kKeyBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return std::unexpected("the random generator failed");
  }
  std::string digits;
  digits.reserve(kKeyBytes * 2);
  for (unsigned char byte : bytes) {
    digits.push_back(kHexDigits[byte >> 4]);
    digits.push_back(kHexDigits[byte & 0xf]);
  }
  return digits;
}

std::expected<void, std::string> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Moves `from` to `to` unless `to` exists; answers errno (EEXIST when it does).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename without replacing: a hard link fails just the same on EEXIST.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void sync_folder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string create_failed(std::string_view reason) {
  return fmt::format("create activity key: {}", reason);
}
std::string write_failed(std::string_view reason) {
  return fmt::format("write activity key: {}", reason);
}
std::string read_failed(std::string_view reason) {
  return fmt::format("read activity key: {}", reason);
}

// A key file readable by others is narrowed to its owner.
void restrict_to_owner(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    return;
  }
  if (::fchmod(fd, info.st_mode & S_IRWXU) != 0) {
    fmt::print(stderr, "[ActivityStore] cannot restrict {} to its owner: {}\n", path.string(),
               errno_text(errno));
  }
}

std::expected<std::string, std::string> read_key_file(const std::filesystem::path& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(read_failed(errno_text(errno)));
  restrict_to_owner(file.get(), path);
  std::string content;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(read_failed(errno_text(errno)));
    }
    if (n == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (!is_valid_utf8(content)) {
    return std::unexpected(read_failed("stream did not contain valid UTF-8"));
  }
  const std::string_view key = trim_white_space(content);
  if (!is_valid_key(key)) {
    return std::unexpected("stored activity DB key is invalid; refusing to overwrite");
  }
  return std::string(key);
}

// Writes a new key to a private temporary file beside `path`, flushes it and moves it under the
// key's name. A key file that appeared there meanwhile is kept and read instead.
std::expected<std::string, std::string> create_key_file(const std::filesystem::path& path) {
  auto digits = new_key_digits();
  if (!digits) return std::unexpected(create_failed(digits.error()));

  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  Fd file(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600, created exclusively
  if (file.get() < 0) return std::unexpected(create_failed(errno_text(errno)));
  auto discard = [&temp](std::string error) {
    ::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };

  if (auto written = write_all(file.get(), *digits); !written) {
    return discard(write_failed(written.error()));
  }
  if (::fsync(file.get()) != 0) return discard(write_failed(errno_text(errno)));
  if (const int error = file.close(); error != 0) return discard(write_failed(errno_text(error)));

  const int error = rename_no_replace(temp, path);
  if (error == EEXIST) {
    ::unlink(temp.c_str());
    return read_key_file(path);
  }
  if (error != 0) return discard(create_failed(errno_text(error)));
  sync_folder(path.parent_path());
  return std::move(*digits);
}

}  // namespace

std::expected<std::string, std::string> read_or_create_key(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return read_key_file(path);
  return create_key_file(path);
}

bool is_valid_key(std::string_view text) {
  if (text.size() != kKeyBytes * 2) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace velka::activity_store
