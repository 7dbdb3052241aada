// Showing files and folders in the desktop's file manager. Nothing here opens or runs a file.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/app.h"

namespace velka::recording {

class FileManager {
 public:
  virtual ~FileManager() = default;
  // Opens the folder `dir`. Answers once the file manager was started.
  virtual std::expected<void, std::string> open_folder(const std::filesystem::path& dir) = 0;
  // Opens the folder holding `file` with the file selected where the file manager can.
  virtual std::expected<void, std::string> show_file(const std::filesystem::path& file) = 0;
};

// org.freedesktop.FileManager1.ShowItems over the session bus (dbus-send); when that cannot be
// started or fails, the containing folder through xdg-open.
std::shared_ptr<FileManager> desktop_file_manager();

// The FileManager managed by the application (tests put one there), else the desktop's.
std::shared_ptr<FileManager> file_manager(const framework::AppHandle& app);

// "file://" and the path with every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace velka::recording
