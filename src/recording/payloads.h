// What the recording engine answers with: a finished take, and a take file found on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velka::recording {

struct RecordingResult {
  std::string file_path;
  double duration_sec = 0;
  std::uint64_t file_size = 0;
  std::uint32_t sample_rate = 0;
};

struct RecordingFile {
  std::string file_path;
  std::uint64_t file_size = 0;
  double duration_sec = 0;
  std::uint32_t sample_rate = 0;
  std::uint64_t modified_ms = 0;
};

std::string to_json(const RecordingResult& result);
std::string to_json(const RecordingFile& file);
std::string to_json(const std::vector<RecordingFile>& files);

}  // namespace velka::recording
