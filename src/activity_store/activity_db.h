// The encrypted activity database: where it lives, how it is keyed, opened and given its schema,
// and the one shared connection every statement runs through.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "activity_store/sqlite.h"
#include "base/guarded.h"
#include "framework/app.h"

namespace velka::activity_store {

inline constexpr std::string_view kActivityFolder = "activity";
inline constexpr std::string_view kDatabaseFileName = "activity.db";
inline constexpr std::string_view kPoisoned = "activity db poisoned";

// The one connection to the activity database. Every statement holds the lock from preparing to
// its last row; a holder that fails by exception breaks it, and every later use then answers
// kPoisoned.
class ActivityStore final : public base::Guarded<Database> {
 public:
  explicit ActivityStore(Database db) : Guarded(std::move(db)) {}
  // Closes the connection once the statement in progress is done, so that everything the log
  // holds is written into the database file; later statements fail with kClosed.
  void close();
};

struct OpenError {
  std::string text;
  // The engine found no database under the key: the file is foreign or the key is not its own.
  bool not_a_database = false;
};

// Opens, keys, checks, configures and migrates the database at `path`, whose key file is
// "activity.key" in the same folder.
std::expected<std::shared_ptr<ActivityStore>, OpenError> open_keyed_database(
    const std::filesystem::path& path);

// Runs the schema batch under the store's lock.
std::expected<void, std::string> migrate_activity_db(ActivityStore& store);

// Opens "activity/activity.db" in the application's data folder. A database that the key does
// not open is deleted (with its log and index files, never the key file) and made anew, once.
std::expected<std::shared_ptr<ActivityStore>, std::string> open_activity_store(
    const framework::AppHandle& app);

// The same, in the folder `activity_dir`.
std::expected<std::shared_ptr<ActivityStore>, std::string> open_activity_store_in(
    const std::filesystem::path& activity_dir);

}  // namespace velka::activity_store
