#include "velka_standin/standin_service.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velka::test {

using namespace std::chrono_literals;

std::expected<StandinAddress, std::string> standin_address(const std::filesystem::path& program) {
  auto child = ChildProcess::start({program.string(), "--service"}, program.parent_path());
  if (!child) return std::unexpected(child.error());
  const auto url = child->next_line(10s);
  const auto key = child->next_line(10s);
  // The last colon is the one before the port, not the one after "http". A missing address line
  // ends up as npos too, so a single check covers both.
  const auto colon = url ? url->rfind(':') : std::string::npos;
  if (!key || colon == std::string::npos) {
    return std::unexpected("velka-standin --service printed: " + child->transcript());
  }
  return StandinAddress{*url, *key, std::stoi(url->substr(colon + 1))};
}

std::expected<StandinService, std::string> StandinService::start(
    const std::filesystem::path& root, const StandinAddress& address,
    const std::vector<std::string>& users) {
  const auto lock_path =
      std::filesystem::temp_directory_path() / fmt::format("velka-standin-{}.lock", address.port);
  // The lock belongs to the open file description, so a child that inherited the descriptor would
  // keep it held after this process closes it; O_CLOEXEC prevents that.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // flock blocks without a time limit while another run holds the port.
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    // The message is copied before close, which may overwrite errno.
    const std::string error = std::strerror(errno);
    if (lock >= 0) ::close(lock);
    return std::unexpected(fmt::format("cannot lock {}: {}", lock_path.string(), error));
  }
  std::vector<std::string> argv{(root / "node_modules/.bin/vite-node").string(),
                                (root / "tools/service-standin/main.ts").string(),
                                "--port",
                                std::to_string(address.port),
                                "--public-key",
                                address.public_key};
  for (const auto& user : users) {
    argv.push_back("--user");
    argv.push_back(user);
  }
  auto child = ChildProcess::start(argv, root);
  if (!child) {
    ::close(lock);
    return std::unexpected(child.error());
  }
  const auto storage = child->line_after("STANDIN_STORAGE=", 60s);
  if (!storage) {
    const std::string transcript = child->transcript();
    // The process goes before the lock, so that a waiting run does not start while this one still
    // has the port.
    child->terminate();
    ::close(lock);
    return std::unexpected("the stand-in did not start:\n" + transcript);
  }
  return StandinService(lock, std::move(*child), address.url, *storage);
}

// A successful start moves the object into its result, and the emptied source is then destroyed.
// The -1 keeps that destructor from closing the lock.
StandinService::StandinService(StandinService&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)),
      process_(std::move(other.process_)),
      url_(std::move(other.url_)),
      storage_(std::move(other.storage_)) {
  // A moved-from optional still holds a value, so without the reset the source's destructor would
  // call terminate on a moved-from process.
  other.process_.reset();
}

StandinService::~StandinService() {
  if (process_) process_->terminate();
  if (lock_ >= 0) ::close(lock_);
}

namespace {

// curl may deliver a body in several pieces, so each is appended; returning any other count would
// make it abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

std::expected<std::string, std::string> StandinService::control_get(const std::string& path) const {
  return control_request("GET", path, std::nullopt, "");
}

std::expected<std::string, std::string> StandinService::control_send(
    const std::string& method, const std::string& path, const std::string& body,
    const std::string& content_type) const {
  return control_request(method, path, body, content_type);
}

std::expected<std::string, std::string> StandinService::control_request(
    const std::string& method, const std::string& path,
    const std::optional<std::string>& request_body, const std::string& content_type) const {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected("curl_easy_init failed");
  const std::string address = url_ + "/__control" + path;
  const std::string type_header = "Content-Type: " + content_type;
  curl_slist* headers = nullptr;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (request_body) {
    headers = curl_slist_append(headers, type_header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl does not copy this data, so the body must outlive the transfer. Setting it alone would
    // make the request a POST; the custom method above replaces that word, as for PUT. The
    // explicit size lets bodies with zero bytes go out whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request_body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode sent = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  if (sent != CURLE_OK) return std::unexpected(curl_easy_strerror(sent));
  // An answer like 404 still counts as a completed transfer for curl, so the status is checked
  // separately. Redirects are not followed and fail here as well.
  if (status < 200 || status > 299) {
    return std::unexpected(fmt::format("{} {}: {} {}", method, path, status, body));
  }
  return body;
}

}  // namespace velka::test
