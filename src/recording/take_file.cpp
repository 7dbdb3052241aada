#include "recording/take_file.h"

#include <fmt/format.h>

namespace velka::recording {

namespace {

constexpr int kMaxNameAttempts = 1000;

}  // namespace

std::expected<TakeFile, std::string> create_take_file(const std::filesystem::path& dir,
                                                      std::uint64_t unix_secs,
                                                      std::uint32_t sample_rate,
                                                      const WavLimits& limits) {
  std::string last_error;
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    const std::string name = attempt == 1
                                 ? fmt::format("{}{}.wav", kTakePrefix, unix_secs)
                                 : fmt::format("{}{}_{}.wav", kTakePrefix, unix_secs, attempt);
    std::filesystem::path path = dir / name;
    auto writer = WavWriter::create(path, sample_rate, limits);
    if (writer) return TakeFile{std::move(path), std::move(*writer)};
    last_error = writer.error();
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) break;  // a failure other than a taken name
  }
  return std::unexpected(last_error);
}

}  // namespace velka::recording
