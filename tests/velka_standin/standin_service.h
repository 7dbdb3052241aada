// The hosted-service stand-in at the address the stand-in build's pages use. The port is fixed per
// build, so a run holds a lock on it ("velka-standin-PORT.lock" in the temporary directory) from
// before the stand-in starts until it has stopped; another run waits for it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "velka_standin/child_process.h"

namespace velka::test {

struct StandinAddress {
  std::string url;  // http://127.0.0.1:PORT
  std::string public_key;
  int port = 0;
};

// What `velka-standin --service` prints.
std::expected<StandinAddress, std::string> standin_address(const std::filesystem::path& program);

// The user the stand-in runs seed and their page scripts sign in as, and the "email:password"
// form the stand-in takes.
inline constexpr char kSeededEmail[] = "ada@example.com";
inline constexpr char kSeededPassword[] = "correct-horse";
inline constexpr char kSeededUser[] = "ada@example.com:correct-horse";

class StandinService {
 public:
  // Takes the port's lock and starts the stand-in from the source tree `root` with `users`
  // ("email:password") seeded.
  static std::expected<StandinService, std::string> start(const std::filesystem::path& root,
                                                          const StandinAddress& address,
                                                          const std::vector<std::string>& users);
  // The stand-in at the address the pages of the stand-in build `program` use, started from the
  // source tree `root` with `users` seeded.
  static std::expected<StandinService, std::string> start_for(
      const std::filesystem::path& program, const std::filesystem::path& root,
      const std::vector<std::string>& users);
  StandinService(StandinService&& other) noexcept;
  StandinService& operator=(StandinService&&) = delete;
  ~StandinService();

  // http://127.0.0.1:PORT
  const std::string& url() const { return url_; }
  // The folder of the stored objects' bytes.
  const std::filesystem::path& storage() const { return storage_; }
  // GET of a control path (like "/objects/audio/NAME"): the answer's body, or the failure.
  std::expected<std::string, std::string> control_get(const std::string& path) const;
  // A request with a body of `content_type` (like PUT "/objects/BUCKET/NAME"): a 2xx answer's
  // body, or the failure.
  std::expected<std::string, std::string> control_send(
      const std::string& method, const std::string& path, const std::string& body,
      const std::string& content_type = "application/json") const;

 private:
  StandinService(int lock, ChildProcess process, std::string url, std::filesystem::path storage)
      : lock_(lock),
        process_(std::move(process)),
        url_(std::move(url)),
        storage_(std::move(storage)) {}

  std::expected<std::string, std::string> control_request(
      const std::string& method, const std::string& path,
      const std::optional<std::string>& request_body, const std::string& content_type) const;

  int lock_ = -1;
  std::optional<ChildProcess> process_;
  std::string url_;
  std::filesystem::path storage_;
};

}  // namespace velka::test
