// The assistant's part of application set-up: its store and its switches.
#pragma once

#include "framework/app.h"

namespace velka::assistant {

// Opens the activity database, loads the preferences, and keeps ActivityStore, then
// ActivityFlags, as application state. On failure neither is kept and the failure is logged.
void open_and_manage(const framework::AppHandle& app);

}  // namespace velka::assistant
