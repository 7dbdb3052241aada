// Tray icons: a menu of items the application builds, handed to the backend, which shows it in the
// desktop's notification area and reports the chosen item.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "framework/context.h"

namespace velka::framework {

// One clickable entry of a tray menu. The text may change at any time from any thread; the backend
// showing the item follows the change on its own loop.
class TrayMenuItem {
 public:
  // Told that the text changed; reads text() for the current one.
  using TextObserver = std::function<void()>;

  TrayMenuItem(std::string id, std::string text);

  const std::string& id() const { return id_; }
  std::string text() const;
  void set_text(std::string text);
  // The backend's hook: called after every change, on the thread that made it.
  void observe_text(TextObserver observer);

 private:
  const std::string id_;
  mutable std::mutex mutex_;
  std::string text_;
  TextObserver observer_;
};

struct TraySeparator {};
using TrayMenuEntry = std::variant<std::shared_ptr<TrayMenuItem>, TraySeparator>;

struct TrayIconConfig {
  std::string id;
  Image icon;
  std::vector<TrayMenuEntry> menu;
  // Called on the event loop's thread with the chosen item's id.
  std::function<void(const std::string& item_id)> on_menu_event;
};

}  // namespace velka::framework
