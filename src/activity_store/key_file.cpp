#include "activity_store/key_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "activity_store/text.h"
#include "base/atomic_file.h"
#include "base/fd.h"
#include "base/utf8.h"

namespace velka::activity_store {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string errno_text(int error) { return std::strerror(error); }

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
  const base::Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
  if (!base::is_valid_utf8(content)) {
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

  auto put = base::put_file(path, *digits, 0600, base::ExistingFile::kKeep);
  if (!put && put.error().step == base::FileStep::kMove && put.error().error == EEXIST) {
    return read_key_file(path);
  }
  if (!put) {
    const auto [step, error] = put.error();
    const bool creating = step == base::FileStep::kCreateTemporary || step == base::FileStep::kMove;
    return std::unexpected(creating ? create_failed(errno_text(error))
                                    : write_failed(errno_text(error)));
  }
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
