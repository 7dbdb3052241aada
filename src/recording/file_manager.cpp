#include "recording/file_manager.h"

#include <fmt/format.h>

#include "recording/subprocess.h"

namespace velka::recording {

namespace {

class DesktopFileManager final : public FileManager {
 public:
  std::expected<void, std::string> open_folder(const std::filesystem::path& dir) override {
    return spawn_detached("xdg-open", {dir.string()});
  }

  std::expected<void, std::string> show_file(const std::filesystem::path& file) override {
    const std::filesystem::path folder = file.parent_path();
    auto shown = spawn_detached(
        "dbus-send",
        {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
         "array:string:" + file_uri(file), "string:"},
        [folder](bool succeeded) {
          if (!succeeded) (void)spawn_detached("xdg-open", {folder.string()});
        });
    if (shown) return shown;
    return open_folder(folder);
  }
};

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::shared_ptr<FileManager> desktop_file_manager() {
  return std::make_shared<DesktopFileManager>();
}

std::shared_ptr<FileManager> file_manager(const framework::AppHandle& app) {
  if (auto managed = app.try_state<FileManager>()) return managed;
  return desktop_file_manager();
}

std::string file_uri(const std::filesystem::path& path) {
  std::string uri = "file://";
  for (const char c : path.native()) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      uri.push_back(c);
    } else {
      uri += fmt::format("%{:02X}", byte);
    }
  }
  return uri;
}

}  // namespace velka::recording
