// Runs commands through the application's real dispatcher on the headless backend.
//
//   velka-invoke NAME [JSON]   one call
//   velka-invoke -             lines from standard input: "NAME JSON" or "sleep SECONDS"
//
// In a script, "${key}" in a line's JSON stands for the text value of `key` in the last answer
// that was a JSON object (escaped for use inside a JSON string), so a line can name the file the
// line before produced: compress_recording_file_opus {"path":"${filePath}"}.
//
// Prints one line per call: "ok " + the JSON answer, "ok bytes N" for raw bytes, or "err " + the
// error text; every event the application emits prints as "event NAME JSON". Standard output
// carries nothing else: the application's log lines go to standard error.
//
// SIGTERM, SIGINT and SIGHUP quit as the tray's Quit does (a running take is finished, the
// activity store closed), and the process then ends with the application's exit code, whatever
// call or sleep it was waiting in.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "base/json_text.h"
#include "framework/headless/runner.h"
#include "framework/json_read.h"
#include "lib/run.h"
#include "lib/window_policy.h"

namespace {

using velka::framework::CommandResponse;
namespace headless = velka::framework::headless;

constexpr int kMalformedInput = 2;

std::mutex output_mutex;
std::FILE* answers = stdout;

// Keeps standard output for the answer lines: they go to a copy of it, and the descriptor itself
// then points at standard error, where everything else written to standard output lands.
bool claim_stdout_for_answers() {
  std::fflush(stdout);
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copy < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
  answers = ::fdopen(copy, "w");
  // The log lines reach standard error a line at a time, in step with its own lines.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return answers != nullptr;
}

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), answers);
  std::fputc('\n', answers);
  std::fflush(answers);
}

struct Call {
  std::string name;
  nlohmann::json body;
  // Why the call is refused before it reaches the application, if it is.
  std::optional<std::string> refusal;
};

// A text nested too deeply is refused unread. A member the text gives twice in one object, which
// the parsed body would hold only once, refuses the call as an argument error, as reading the
// argument does: what the text says twice is not silently read once. The text is taken, so that
// it is gone before the call runs: a call's JSON may be large.
std::optional<Call> parse_call(const std::string& name, std::string json_text) {
  namespace framework = velka::framework;
  if (name.empty()) return std::nullopt;
  if (framework::json_nested_deeper_than(json_text, framework::kMaxJsonDepth)) {
    return Call{name, nullptr, framework::json_too_deep_error()};
  }
  if (json_text.empty()) return Call{name, nlohmann::json::object(), std::nullopt};
  auto parsed = framework::parse_noting_repeats(json_text);
  if (parsed.value.is_discarded()) return std::nullopt;
  std::optional<std::string> refusal;
  if (const auto& repeated = parsed.repeated) {
    refusal = framework::invalid_args_error(name, repeated->argument,
                                            fmt::format("duplicate field `{}`", repeated->name));
  }
  return Call{name, std::move(parsed.value), std::move(refusal)};
}

CommandResponse answer(headless::Runner& runner, Call call) {
  if (call.refusal) return velka::framework::error_answer(*call.refusal);
  return runner.invoke("main", call.name, std::move(call.body));
}

// The text members of the last object answer, for "${key}" references in later lines.
class AnswerFields {
 public:
  void remember(const CommandResponse& response) {
    const auto* json = std::get_if<velka::framework::JsonAnswer>(&response);
    if (json == nullptr) return;
    const auto value = nlohmann::json::parse(json->text, nullptr, false);
    if (!value.is_object()) return;
    fields_.clear();
    for (const auto& [key, member] : value.items()) {
      if (member.is_string()) fields_[key] = member.get<std::string>();
    }
  }

  // Replaces every "${key}" in `text`; the error names the first unknown key.
  std::expected<void, std::string> substitute(std::string& text) const {
    for (std::size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at)) {
      const auto end = text.find('}', at);
      if (end == std::string::npos) return std::unexpected(text.substr(at));
      const std::string key = text.substr(at + 2, end - at - 2);
      const auto field = fields_.find(key);
      if (field == fields_.end()) return std::unexpected(key);
      const std::string quoted = velka::base::json_quote(field->second);
      const std::string escaped = quoted.substr(1, quoted.size() - 2);
      text.replace(at, end - at + 1, escaped);
      at += escaped.size();
    }
    return {};
  }

 private:
  std::map<std::string, std::string> fields_;
};

// Runs the lines of `input` in order; false on the first malformed line.
bool run_script(headless::Runner& runner, std::istream& input) {
  std::string line;
  int number = 0;
  AnswerFields last_answer;
  while (std::getline(input, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto space = line.find(' ');
    const std::string head = line.substr(0, space);
    // The rest of the line, in place: a line may carry a large call.
    std::string& rest = line.erase(0, space == std::string::npos ? line.size() : space + 1);
    if (head == "sleep") {
      char* end = nullptr;
      const double seconds = std::strtod(rest.c_str(), &end);
      if (rest.empty() || *end != '\0' || !(seconds >= 0)) {
        fmt::print(stderr, "velka-invoke: line {}: malformed sleep\n", number);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      continue;
    }
    if (const auto substituted = last_answer.substitute(rest); !substituted) {
      fmt::print(stderr, "velka-invoke: line {}: no text field `{}` in the last answer\n", number,
                 substituted.error());
      return false;
    }
    auto call = parse_call(head, std::move(rest));
    if (!call) {
      fmt::print(stderr, "velka-invoke: line {}: expected NAME JSON\n", number);
      return false;
    }
    const auto response = answer(runner, std::move(*call));
    print_line(headless::answer_line(response));
    last_answer.remember(response);
  }
  return true;
}

// Runs the calls that the arguments name: one, or the script on standard input. False when they
// are malformed.
bool run_calls(headless::Runner& runner, int argc, char** argv) {
  if (std::string(argv[1]) == "-") {
    // Standard input is read by the script alone: unsynchronised, std::cin reads a buffer at a
    // time instead of a character at a time.
    std::ios::sync_with_stdio(false);
    return run_script(runner, std::cin);
  }
  if (auto call = parse_call(argv[1], argc == 3 ? argv[2] : "")) {
    print_line(headless::answer_line(answer(runner, std::move(*call))));
    return true;
  }
  fmt::print(stderr, "velka-invoke: the arguments are not valid JSON\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fmt::print(stderr, "usage: velka-invoke NAME [JSON] | velka-invoke -\n");
    return kMalformedInput;
  }
  if (!claim_stdout_for_answers()) {
    fmt::print(stderr, "velka-invoke: cannot set up standard output: {}\n", std::strerror(errno));
    return 1;
  }
  auto backend = std::make_unique<headless::HeadlessBackend>();
  headless::HeadlessBackend& backend_ref = *backend;
  backend_ref.on_deliver([](const headless::DeliveredEvent& event) {
    print_line(fmt::format("event {} {}", event.name, event.payload_json));
  });
  auto app = velka::lib::build_application(std::move(backend), {argv[0]});
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  headless::Runner runner(std::move(*app), backend_ref);
  if (auto watched = velka::lib::quit_on_signals(runner.app()); !watched) {
    fmt::print(stderr, "velka-invoke: {}\n", watched.error());
  }

  // The calls run on a thread of their own, so that the process can end when the application
  // does while a call or a sleep still waits.
  std::atomic<bool> calls_done = false;
  bool well_formed = true;
  std::thread calls([&] {
    well_formed = run_calls(runner, argc, argv);
    calls_done = true;
    backend_ref.exit(0);
  });
  const int code = runner.wait_for_exit();
  if (!calls_done) {
    // The application ended first (a quit signal): the take is finished and the store closed;
    // the calls still waiting end with the process.
    std::fflush(answers);
    std::fflush(stdout);
    std::_Exit(code);
  }
  calls.join();
  return well_formed ? 0 : kMalformedInput;
}
