// Tray icons through Ayatana AppIndicator (StatusNotifierItem), for the GTK backend. Every call
// happens on the GTK main loop's thread; GTK must be initialised.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/backend.h"
#include "framework/tray.h"

struct _AppIndicator;

namespace velka::framework::gtk {

// The icons of one backend. A GTK backend keeps one of these and answers create_tray with add().
class AppIndicatorTrays {
 public:
  // `post` queues a task on the GTK main loop's thread (the backend's post).
  explicit AppIndicatorTrays(std::function<void(std::function<void()>)> post);
  ~AppIndicatorTrays();
  AppIndicatorTrays(const AppIndicatorTrays&) = delete;
  AppIndicatorTrays& operator=(const AppIndicatorTrays&) = delete;

  // Writes the icon's image to the private runtime folder and shows the indicator with its menu.
  Status add(TrayIconConfig config);
  // The indicator of tray `id`, or nullptr.
  _AppIndicator* indicator(const std::string& id) const;

 private:
  struct Tray;
  std::function<void(std::function<void()>)> post_;
  std::map<std::string, std::shared_ptr<Tray>> trays_;
};

}  // namespace velka::framework::gtk
