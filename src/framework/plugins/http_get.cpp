/*
 * Downloads a body into memory, once transport_allowed() has accepted the address. The transfer
 * blocks the caller, and libcurl hands each chunk to on_data(), which enforces the size limit,
 * stores the bytes in the Transfer and informs the observer. Afterwards the size flag, the curl
 * result and the HTTP status are checked in that order.
 */
#include "framework/plugins/http_get.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "framework/plugins/url.h"

namespace velka::framework::plugins {

namespace {

struct Transfer {
  CURL* curl;
  std::string body;
  std::size_t max_bytes;
  const DownloadObserver& observer;
  bool started = false;
  bool too_large = false;

  // Runs on the first chunk, or after a successful transfer without a body, and reports only once.
  // curl gives -1 for an unknown length, which becomes nullopt.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (observer.on_start) {
      observer.on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
  }
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer->start();
  // Checked before appending, so the body never exceeds the limit: with a maximum of 10 and 8
  // bytes held, 2 more fit and 3 more stop the transfer.
  if (transfer->body.size() + length > transfer->max_bytes) {
    transfer->too_large = true;
    return 0;  // ends the transfer
  }
  transfer->body.append(data, length);
  if (transfer->observer.on_chunk) transfer->observer.on_chunk(length);
  return length;
}

// call_once keeps concurrent first downloads from initialising libcurl twice.
void initialise_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool transport_allowed(std::string_view text) {
  const auto url = parse_absolute_url(text);
  if (!url) return false;
  if (url->scheme == "https") return true;
  if (url->scheme != "http") return false;
  for (const std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (url->href.starts_with(host)) {
      const char next = url->href[host.size()];
      if (next == '/' || next == ':') return true;
    }
  }
  return false;
}

std::expected<std::string, std::string> http_get(const std::string& url, std::size_t max_bytes,
                                                 const DownloadObserver& observer) {
  if (!transport_allowed(url)) {
    return std::unexpected(fmt::format("refusing to fetch {}: only https is allowed", url));
  }
  initialise_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected("could not start a transfer");
  Transfer transfer{curl.get(), {}, max_bytes, observer};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Even a loopback http address may redirect only to https.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Gives up after 60 seconds below one byte per second. There is no limit on total time, so a
  // slow but steady download can finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps libcurl from using signals for timeouts, which matters in a threaded program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "velka-updater");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = curl_easy_perform(c);
  // Must precede the result check, as the refused chunk would otherwise appear as a plain write
  // error.
  if (transfer.too_large) {
    return std::unexpected(fmt::format("{} is larger than {} bytes", url, max_bytes));
  }
  if (result != CURLE_OK) {
    return std::unexpected(
        fmt::format("fetch {}: {}", url, *error ? error : curl_easy_strerror(result)));
  }
  // FAILONERROR covers only statuses from 400 up; a 304, for example, is caught here.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    return std::unexpected(fmt::format("fetch {}: HTTP status {}", url, status));
  }
  // An empty body never reaches on_data(), so the observer is told of the start here.
  transfer.start();
  return std::move(transfer.body);
}

}  // namespace velka::framework::plugins
