/*
 * Creates a new file named after the given second and starts a WavWriter on it, passing either
 * step's error text on unchanged.
 */
#include "recording/take_file.h"

#include <fmt/format.h>

namespace velka::recording {

namespace {

constexpr int kMaxNames = 1000;

}  // namespace

std::expected<TakeFile, std::string> create_take_file(const std::filesystem::path& dir,
                                                      std::uint64_t unix_secs,
                                                      std::uint32_t sample_rate,
                                                      const WavLimits& limits,
                                                      std::shared_ptr<const base::Clock> clock) {
  auto file =
      base::create_new_file(dir / fmt::format("{}{}.wav", kTakePrefix, unix_secs), 0644, kMaxNames);
  if (!file) return std::unexpected(file.error());
  // The path is copied out first because the next line moves `file` into the writer, while the
  // caller still needs the name.
  std::filesystem::path path = file->path;
  auto writer = WavWriter::start(std::move(*file), sample_rate, limits, std::move(clock));
  if (!writer) return std::unexpected(writer.error());
  return TakeFile{std::move(path), std::move(*writer)};
}

}  // namespace velka::recording
