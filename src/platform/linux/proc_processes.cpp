/*
 * Reads facts about processes from the files under a proc root. find() takes the parent id from
 * the stat line and names the process after its exe link, with the stat line's name as fallback;
 * process_runs_binary() compares the same link, or else the command name, with an expected name.
 * Nothing is cached, and a process can exit between two reads, so a failed read gives an empty
 * result, not an error.
 */
#include "platform/linux/proc_processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

namespace velka::platform::procfs {

namespace {

// The kernel's limit for a command name, without the terminator.
constexpr std::size_t kCommandNameBytes = 15;
// The kernel appends this to the link's target once the file has been unlinked, as when a program
// is upgraded while it runs.
constexpr std::string_view kDeletedSuffix = " (deleted)";
// Enough of a stat line for the parent id: the command name is at most 64 bytes.
constexpr std::size_t kStatBytes = 256;

std::string pid_path(const std::filesystem::path& root, std::uint32_t pid, std::string_view leaf) {
  std::string path = root.string();
  path += '/';
  path += std::to_string(pid);
  path += '/';
  path += leaf;
  return path;
}

// The first `limit` bytes of a small file, in one read: /proc generates such a file whole.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content(limit, '\0');
  const ssize_t got = ::read(fd, content.data(), limit);
  ::close(fd);
  // The read can fail although the open worked, for instance when the process exits in between.
  if (got < 0) return std::nullopt;
  content.resize(static_cast<std::size_t>(got));
  return content;
}

struct StatLine {
  std::string command_name;
  std::uint32_t parent_pid = 0;
};

// "pid (command name) state ppid ...": the name may hold blanks and parentheses, so it ends at
// the last closing parenthesis.
std::optional<StatLine> parse_stat(std::string_view stat) {
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  // For "42 (my (app)) S 1 34" the name is "my (app)" and this is " S 1 34". Dropping the blank,
  // the state letter and the next blank leaves "1 34", where from_chars stops after the 1.
  std::string_view rest = stat.substr(close + 1);  // " S 1 ..."
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  std::uint32_t parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (error != std::errc()) return std::nullopt;
  return StatLine{std::string(stat.substr(open + 1, close - open - 1)), parent};
}

std::optional<std::string> command_name(const std::filesystem::path& root, std::uint32_t pid) {
  auto comm = read_small_file(pid_path(root, pid, "comm"), 64);
  if (!comm) return std::nullopt;
  // Removes just the one newline the kernel adds.
  if (!comm->empty() && comm->back() == '\n') comm->pop_back();
  return comm;
}

}  // namespace

ProcProcesses::ProcProcesses(std::filesystem::path proc_root) : root_(std::move(proc_root)) {}

std::optional<ProcessEntry> ProcProcesses::find(std::uint32_t pid) {
  const auto stat = read_small_file(pid_path(root_, pid, "stat"), kStatBytes);
  if (!stat) return std::nullopt;
  auto line = parse_stat(*stat);
  if (!line) return std::nullopt;
  auto name = executable_name(root_, pid);
  return ProcessEntry{pid, line->parent_pid,
                      name ? std::move(*name) : std::move(line->command_name)};
}

std::uint32_t ProcProcesses::current_process_id() const {
  return static_cast<std::uint32_t>(::getpid());
}

std::optional<std::uint32_t> parse_process_id(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The check on `end` rejects trailing text: "12a" parses as 12 but stops at the "a". Signs,
  // leading blanks and values beyond 32 bits already fail in from_chars.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

std::optional<std::string> executable_name(const std::filesystem::path& proc_root,
                                           std::uint32_t pid) {
  char target[4096];
  const ssize_t length =
      ::readlink(pid_path(proc_root, pid, "exe").c_str(), target, sizeof(target) - 1);
  if (length <= 0) return std::nullopt;
  // readlink writes no terminator, so the returned length must bound the text.
  std::string_view path(target, static_cast<std::size_t>(length));
  // "/usr/bin/app (deleted)" becomes "/usr/bin/app" here and "app" below.
  if (path.ends_with(kDeletedSuffix)) path.remove_suffix(kDeletedSuffix.size());
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return std::nullopt;
  return std::string(path);
}

bool process_runs_binary(const std::filesystem::path& proc_root, std::uint32_t pid,
                         std::string_view binary) {
  if (pid == 0 || binary.empty()) return false;
  // A readable link settles the matter: on a mismatch the command name is not tried.
  if (auto name = executable_name(proc_root, pid)) return *name == binary;
  const auto comm = command_name(proc_root, pid);
  // A long name can match only when cut the same way: "meeting-recorder" is compared as
  // "meeting-recorde".
  return comm && !comm->empty() && *comm == binary.substr(0, kCommandNameBytes);
}

}  // namespace velka::platform::procfs
