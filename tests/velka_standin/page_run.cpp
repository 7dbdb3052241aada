/*
 * Runs a program with a page script and reads back what the page reports. Placeholders are filled
 * into the script text first; starting the run writes that text to disk and passes its path on the
 * command line, and reports are then picked by key from the process's output.
 */
#include "velka_standin/page_run.h"

#include <fstream>
#include <sstream>

namespace velka::test {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // process started next reads it.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string with_values(std::string script, const std::map<std::string, nlohmann::json>& values) {
  for (const auto& [placeholder, value] : values) {
    const std::string text = value.dump();
    // The search resumes behind the inserted text, so a value containing its own placeholder is
    // not expanded again. With NOTES as 150, "length: NOTES" becomes "length: 150".
    for (auto at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + text.size())) {
      script.replace(at, placeholder.size(), text);
    }
  }
  return script;
}

std::expected<PageRun, std::string> PageRun::start(const std::filesystem::path& program,
                                                   const std::filesystem::path& home,
                                                   const std::string& script) {
  const auto script_path = home / "page-script.js";
  write_bytes(script_path, script);
  auto process =
      ChildProcess::start({program.string(), "--page-script", script_path.string()}, home);
  if (!process) return std::unexpected(process.error());
  return PageRun(std::move(*process));
}

std::expected<nlohmann::json, std::string> PageRun::report(const std::string& key,
                                                           std::chrono::seconds timeout) {
  // One deadline covers the whole call, so reports under other keys use up the same time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const auto line =
        process_.line_after(kReportPrefix, std::max(left, std::chrono::milliseconds(0)));
    if (!line) {
      return std::unexpected("no report \"" + key + "\" from the page; the app wrote:\n" +
                             process_.transcript());
    }
    // Without exceptions, broken JSON parses to a discarded value, which is no object, so the line
    // is skipped.
    const auto payload = nlohmann::json::parse(*line, nullptr, false);
    if (payload.is_object() && payload.value("key", "") == key) return payload.at("value");
  }
}

}  // namespace velka::test
