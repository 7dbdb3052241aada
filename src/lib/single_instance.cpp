/*
 * Passes a later start's arguments to the deep-link state, if that is managed, before bringing the
 * main window forward.
 */
#include "lib/single_instance.h"

#include "framework/plugins/deep_link.h"
#include "lib/tray.h"

namespace velka::lib {

void single_instance_handler(const framework::AppHandle& app, const std::vector<std::string>& args,
                             const std::string&) {
  if (const auto links = app.try_state<framework::plugins::DeepLinks>()) {
    links->handle_command_line(app, args);
  }
  show_main_window(app);
}

}  // namespace velka::lib
