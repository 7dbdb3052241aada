// Downloads over HTTPS with libcurl. Plain http is accepted only for the loopback interface.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velka::framework::plugins {

// Told when the body starts (with its announced length, if any) and of every chunk that arrives.
struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// Whether `url` may be fetched: https, or http to 127.0.0.1, ::1 or localhost.
bool transport_allowed(std::string_view url);

// The body of `url`; fails on transport errors, on statuses other than 2xx and on bodies larger
// than `max_bytes`. Redirects are followed to https addresses only.
std::expected<std::string, std::string> http_get(const std::string& url, std::size_t max_bytes,
                                                 const DownloadObserver& observer = {});

}  // namespace velka::framework::plugins
