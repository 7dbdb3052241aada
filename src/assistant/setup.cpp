/*
 * Opens the activity store at start-up, derives the in-memory switches from its saved preferences,
 * and closes the store at the end. If opening fails, the application carries on without either
 * state.
 */
#include "assistant/setup.h"

#include <fmt/format.h>

#include "activity_store/activity_db.h"
#include "activity_store/prefs.h"
#include "assistant/switches.h"

namespace velka::assistant {

void open_and_manage(const framework::AppHandle& app) {
  auto store = activity_store::open_activity_store(app);
  if (!store) {
    fmt::print(stderr, "[ActivityCapture] store init failed (capture disabled): {}\n",
               store.error());
    return;
  }
  // The stored hotkeys are not applied: the registry starts from its defaults.
  const activity_store::BrimwatchPrefs prefs = activity_store::load_prefs(**store);
  // The preferences have to be loaded before this line, which moves the store's pointer away.
  app.manage(std::move(*store));
  app.manage(std::make_shared<ActivityFlags>(prefs));
}

void close_store(const framework::AppHandle& app) {
  // After a failed opening there is no managed store and nothing to close.
  if (auto store = app.try_state<activity_store::ActivityStore>()) store->close();
}

}  // namespace velka::assistant
