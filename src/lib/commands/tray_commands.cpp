// The tray's recording flag.
#include "base/try.h"
#include "lib/commands/args.h"
#include "lib/commands/bodies.h"
#include "lib/tray.h"

namespace velka::lib::commands {

// A bad flag rejects the call before the tray is touched.
Reply set_tray_recording(const AppHandle& app, const CommandCall& call) {
  const bool active = VELKA_TRY(Args(call).boolean("active"));
  // The qualifier selects the tray's own function over this command of the same name.
  lib::set_tray_recording(app, active);
  return null_reply();
}

}  // namespace velka::lib::commands
