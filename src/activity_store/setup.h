// The activity store's part of application set-up.
#pragma once

#include "framework/app.h"

namespace velka::activity_store {

// Opens the activity database, loads the preferences, and keeps ActivityStore, then
// ActivityFlags, as application state. On failure neither is kept and the failure is logged.
void open_and_manage(const framework::AppHandle& app);

}  // namespace velka::activity_store
