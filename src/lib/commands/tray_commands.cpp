// The tray's recording flag.
#include "commands/args.h"
#include "commands/bodies.h"
#include "framework/try.h"

namespace velka::lib::commands {

Reply set_tray_recording(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).boolean("active"));
  return not_implemented(call);
}

}  // namespace velka::lib::commands
