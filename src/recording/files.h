// The file commands around a recording's upload: size, whole and chunked reads, saving bytes,
// showing a file, and deleting a recording with its sibling. Every path passes the PathGuard;
// `path` is the caller's text, which the log lines and error texts quote.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "recording/file_manager.h"
#include "recording/path_guard.h"

namespace velka::recording {

using FileBytes = std::vector<std::uint8_t>;

// The most one chunk read answers: 16 MiB.
inline constexpr std::uint32_t kMaxChunkBytes = 16 * 1024 * 1024;

// Fails with "failed to stat {}: {}".
std::expected<std::uint64_t, std::string> recording_file_size(const PathGuard& guard,
                                                              const std::string& path);

// The whole file; no bytes when it cannot be read (the failure is logged).
FileBytes read_recording_file(const PathGuard& guard, const std::string& path);

// Up to `length` (at most kMaxChunkBytes) bytes from `offset`; no bytes on failure (logged) and at
// or past the end of the file.
FileBytes read_recording_file_chunk(const PathGuard& guard, const std::string& path,
                                    std::uint64_t offset, std::uint32_t length);

// Creates or replaces the file. Fails with "failed to write {}: {}".
std::expected<void, std::string> save_bytes_to_file(const PathGuard& guard, const std::string& path,
                                                    std::span<const std::uint8_t> bytes);

// True once the file manager was started; false when nothing exists at the path. Fails with
// "Failed to invoke the file manager: {}", or with the path and the reason it was refused.
std::expected<bool, std::string> reveal_in_file_manager(const PathGuard& guard,
                                                        FileManager& file_manager,
                                                        const std::string& path);

// Deletes the file and its ".ogg" or ".wav" sibling of the same stem; every failure is logged.
void cleanup_recording_file(const PathGuard& guard, const std::string& path);

}  // namespace velka::recording
