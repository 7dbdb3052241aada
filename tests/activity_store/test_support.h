// Shared fixtures of the activity store tests: private folders, stores, raw SQL.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "activity_store/activity_db.h"
#include "support/temp_dir.h"

namespace velka::activity_store::testing {

using velka::test_support::ScopedEnv;
using velka::test_support::TempDir;
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The error of `result`, or "" when it succeeded.
template <typename T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? std::string() : result.error();
}

// Runs `sql` on the store's connection, failing the test on an error.
inline void exec(ActivityStore& store, std::string_view sql) {
  auto db = store.lock();
  ASSERT_TRUE(db.has_value()) << "store poisoned";
  auto done = (*db)->exec(sql);
  ASSERT_TRUE(done.has_value()) << done.error() << "\n" << sql;
}

// Breaks the store's lock the way a failing holder would.
template <typename Lock>
void break_lock(Lock& lock) {
  try {
    auto guard = lock.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

// A store opened in a private "activity" folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_ = open(); }

  std::shared_ptr<ActivityStore> open() {
    auto store = open_activity_store_in(activity_dir());
    EXPECT_TRUE(store.has_value()) << store.error();
    return store ? *store : nullptr;
  }
  // Drops the connection and opens the files again.
  void reopen() {
    store_.reset();
    store_ = open();
  }

  std::filesystem::path activity_dir() const { return dir_.path() / "activity"; }

  TempDir dir_;
  std::shared_ptr<ActivityStore> store_;
};

}  // namespace velka::activity_store::testing
