/*
 * Shows files and folders by starting desktop helper programs, and falls back from selecting a
 * file to opening its folder. An instance managed by the application takes precedence over the
 * desktop one. File selection needs a URI, so paths are percent-encoded byte by byte before they
 * go to the bus call.
 */
#include "recording/file_manager.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/thread_name.h"
#include "framework/plugins/spawn.h"

namespace velka::recording {

namespace plugins = framework::plugins;

namespace {

// xdg-open on the folder: the desktop's file manager shows it.
std::expected<void, std::string> open_with_xdg_open(const std::filesystem::path& dir) {
  auto xdg_open = plugins::find_on_path("xdg-open");
  if (!xdg_open) return std::unexpected(fmt::format("xdg-open: {}", std::strerror(ENOENT)));
  return plugins::spawn_detached(*xdg_open, {dir.string()});
}

class DesktopFileManager final : public FileManager {
 public:
  std::expected<void, std::string> open_folder(const std::filesystem::path& dir) override {
    return open_with_xdg_open(dir);
  }

  // The bus call runs on a thread of its own, so the caller does not wait for the file manager;
  // when it fails the folder is opened instead.
  std::expected<void, std::string> show_file(const std::filesystem::path& file) override {
    auto dbus_send = plugins::find_on_path("dbus-send");
    if (!dbus_send) return open_with_xdg_open(file.parent_path());
    // The thread is detached and may outlive the caller, so it captures the program path and the
    // file by value.
    std::thread([dbus_send = *dbus_send, file] {
      base::set_current_thread_name("velka-reveal");
      auto shown = plugins::run_to_completion(
          dbus_send,
          {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
           "--type=method_call", "/org/freedesktop/FileManager1",
           "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(file), "string:"});
      // The caller has already had its answer, so the fallback's own result has nowhere to go.
      if (!shown || shown->code != 0) (void)open_with_xdg_open(file.parent_path());
    }).detach();
    return {};
  }
};

// The comma is deliberately outside this set: dbus-send splits array arguments at commas, so a
// path containing one must carry it as %2C to stay a single item.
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
    // Plain char may be signed; the cast keeps bytes from 0x80 up in the range 128 to 255, so 0xC3
    // is written as %C3.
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
