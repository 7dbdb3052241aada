// A recording client under a name of the test's choice: a copy of pacat, in a temporary folder,
// recording the default source into /dev/null until it is destroyed.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velka::testing {

class RenamedRecorder {
 public:
  enum class Parent {
    kThisProcess,
    kNone,  // orphaned at once, so it is no descendant of the test
  };

  // `environment` entries ("NAME=value") are added to the test's own environment.
  static std::expected<std::unique_ptr<RenamedRecorder>, std::string> start(
      const std::string& name, Parent parent = Parent::kNone,
      const std::vector<std::string>& environment = {});
  ~RenamedRecorder();
  RenamedRecorder(const RenamedRecorder&) = delete;
  RenamedRecorder& operator=(const RenamedRecorder&) = delete;

  pid_t pid() const { return pid_; }

 private:
  RenamedRecorder() = default;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  bool child_ = false;
};

}  // namespace velka::testing
