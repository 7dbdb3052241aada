/*
 * Resolves the folder that holds the takes inside the application's data folder, and hands a
 * failure of either step back as text with a prefix naming that step.
 */
#include "recording/recordings_dir.h"

#include <fmt/format.h>

namespace velka::recording {

std::expected<std::filesystem::path, std::string> ensure_recordings_dir(
    const std::expected<std::filesystem::path, std::string>& data_dir) {
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir: {}", data_dir.error()));
  const std::filesystem::path dir = *data_dir / "recordings";
  std::error_code error;
  // An existing folder is no error here, so repeated calls succeed; missing parents are created
  // too.
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(fmt::format("create recordings dir: {}", error.message()));
  return dir;
}

std::expected<std::filesystem::path, std::string> recordings_dir(const framework::AppHandle& app) {
  return ensure_recordings_dir(app.app_data_dir());
}

}  // namespace velka::recording
