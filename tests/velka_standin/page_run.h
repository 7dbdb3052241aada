// A run of the stand-in build with a page script in its main window, and the small file helpers
// its tests share. The script's placeholders are filled in with JSON values; the page's reports
// ("velka-standin:report" {key, value}) are read from the program's output.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "velka_standin/child_process.h"

namespace velka::test {

// What opens each report that a page script of `velka-standin` prints.
inline constexpr char kReportPrefix[] = "[velka-standin] report ";

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// `script` with every placeholder replaced by its value as JSON text.
std::string with_values(std::string script, const std::map<std::string, nlohmann::json>& values);

class PageRun {
 public:
  // Writes `script` into `home` and starts `program` there with it as its page script.
  static std::expected<PageRun, std::string> start(const std::filesystem::path& program,
                                                   const std::filesystem::path& home,
                                                   const std::string& script);

  // The value of the next report under `key`, skipping other reports; or why there is none, with
  // everything the program wrote.
  std::expected<nlohmann::json, std::string> report(const std::string& key,
                                                    std::chrono::seconds timeout);

  ChildProcess& process() { return process_; }

 private:
  explicit PageRun(ChildProcess process) : process_(std::move(process)) {}

  ChildProcess process_;
};

}  // namespace velka::test
