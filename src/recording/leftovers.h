// Leftover recordings: take files that stayed behind after an unfinished upload or a crash. The
// listing describes them for the pages; the sweep deletes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "recording/payloads.h"
#include "recording/take_file.h"

namespace velka::recording {

// Valid UTF-8, starting with the take prefix, extension exactly "wav" or "ogg".
bool is_take_file_name(std::string_view name);

// The recordings folder, then the private temporary folder (each when it resolves).
std::vector<std::filesystem::path> leftover_listing_dirs(const framework::AppHandle& app);
// The data folder, the recordings folder and the private temporary folder.
std::vector<std::filesystem::path> orphan_sweep_dirs(const framework::AppHandle& app);

// One entry per take stem, its Ogg file preferred to its WAV, newest first. Files under 1024 bytes
// and files written to less than 30 s before `now` are left out.
std::vector<RecordingFile> list_leftover_recordings(const std::vector<std::filesystem::path>& dirs,
                                                    std::chrono::system_clock::time_point now);

// Deletes the take files among the entries of `dir` whose stem is not in `keep_stems`; answers how
// many were deleted.
std::uint64_t sweep_orphan_artifacts(const std::filesystem::path& dir,
                                     const std::set<std::string>& keep_stems);

// Sweeps each distinct folder of `dirs` once, keeping every take whose stem is that of one of
// `keep_paths`; answers the total deleted.
std::uint64_t count_removed_orphans(const std::vector<std::filesystem::path>& dirs,
                                    const std::vector<std::string>& keep_paths);

}  // namespace velka::recording
