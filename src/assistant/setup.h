// The assistant's part of application set-up: its store and its switches.
#pragma once

#include "framework/app.h"

namespace velka::assistant {

// Opens the activity database, loads the preferences, and keeps ActivityStore, then
// ActivityFlags, as application state. On failure neither is kept and the failure is logged.
void open_and_manage(const framework::AppHandle& app);

// Closes the managed store when the application ends, so that its data sits in the database file
// and not only in its write-ahead log.
void close_store(const framework::AppHandle& app);

}  // namespace velka::assistant
