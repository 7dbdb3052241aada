// Tray icons kept as records, for backends without a notification area: tests read the menu and
// choose its items.
#pragma once

#include <map>
#include <optional>

#include "framework/backend.h"
#include "framework/tray.h"

namespace velka::framework {

struct RecordedMenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool separator = false;
  bool operator==(const RecordedMenuEntry&) const = default;
};

struct RecordedTray {
  std::string id;
  std::uint32_t icon_width = 0;
  std::uint32_t icon_height = 0;
  std::vector<RecordedMenuEntry> menu;  // the items' current texts
};

class RecordedTrays {
 public:
  // Keeps the icon; a second icon with the same id fails.
  Status add(TrayIconConfig config);
  std::optional<RecordedTray> get(const std::string& tray_id) const;
  // The menu handler bound to `item_id`, or nothing when the tray or the item does not exist.
  std::optional<std::function<void()>> choice(const std::string& tray_id,
                                              const std::string& item_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, TrayIconConfig> trays_;
};

}  // namespace velka::framework
