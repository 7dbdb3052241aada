#include "framework/tray_recorded.h"

#include <fmt/format.h>

namespace velka::framework {

Status RecordedTrays::add(TrayIconConfig config) {
  std::lock_guard lock(mutex_);
  const std::string id = config.id;
  if (!trays_.try_emplace(id, std::move(config)).second) {
    return std::unexpected(fmt::format("a tray icon with id `{}` already exists", id));
  }
  return {};
}

std::optional<RecordedTray> RecordedTrays::get(const std::string& tray_id) const {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(tray_id);
  if (it == trays_.end()) return std::nullopt;
  const TrayIconConfig& config = it->second;
  RecordedTray tray{config.id, config.icon.width, config.icon.height, {}};
  for (const auto& entry : config.menu) {
    if (const auto* item = std::get_if<std::shared_ptr<TrayMenuItem>>(&entry)) {
      tray.menu.push_back({(*item)->id(), (*item)->text(), false});
    } else {
      tray.menu.push_back({"", "", true});
    }
  }
  return tray;
}

std::optional<std::function<void()>> RecordedTrays::choice(const std::string& tray_id,
                                                           const std::string& item_id) const {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(tray_id);
  if (it == trays_.end()) return std::nullopt;
  for (const auto& entry : it->second.menu) {
    const auto* item = std::get_if<std::shared_ptr<TrayMenuItem>>(&entry);
    if (item && (*item)->id() == item_id) {
      return [handler = it->second.on_menu_event, item_id] {
        if (handler) handler(item_id);
      };
    }
  }
  return std::nullopt;
}

}  // namespace velka::framework
