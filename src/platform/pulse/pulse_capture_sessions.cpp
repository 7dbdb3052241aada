/*
 * Asks the sound server for its default source, its sources and its record streams, and reduces
 * the answers to the ids of processes that are recording from a microphone. The callbacks gather
 * plain copies into one structure, and filtering starts only once all answers are in, because a
 * stream refers to its source by index. The connection is kept between calls and dropped when a
 * query fails.
 */
#include "platform/pulse/pulse_capture_sessions.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "platform/linux/proc_processes.h"

namespace velka::platform::pulse {

namespace {

constexpr std::string_view kClientName = "velka";

// The process id and binary are the client's own statements as text, not checked until
// capturing_process_ids() compares them with the process table.
struct RecordStream {
  std::uint32_t source = PA_INVALID_INDEX;
  bool corked = false;
  std::string process_id;
  std::string binary;
};

struct Source {
  std::string name;
  bool monitor = false;
};

struct ServerFacts {
  std::string default_source;
  std::unordered_map<std::uint32_t, Source> sources;  // by index
  std::vector<RecordStream> streams;
};

// A missing property becomes an empty string, since a std::string cannot be built from null.
std::string property(const pa_proplist* list, const char* key) {
  const char* value = pa_proplist_gets(list, key);
  return value != nullptr ? value : "";
}

void on_server_info(pa_context*, const pa_server_info* info, void* userdata) {
  auto* facts = static_cast<ServerFacts*>(userdata);
  if (info != nullptr && info->default_source_name != nullptr) {
    facts->default_source = info->default_source_name;
  }
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* facts = static_cast<ServerFacts*>(userdata);
  // List callbacks run once per entry and once more with a nonzero eol and no entry, at the end or
  // on an error.
  if (eol != 0 || info == nullptr) return;
  facts->sources[info->index] =
      Source{info->name != nullptr ? info->name : "", info->monitor_of_sink != PA_INVALID_INDEX};
}

void on_source_output(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
  auto* facts = static_cast<ServerFacts*>(userdata);
  if (eol != 0 || info == nullptr) return;
  facts->streams.push_back(RecordStream{
      info->source, info->corked != 0, property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID),
      property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY)});
}

// The three questions go out together and their answers come back in one exchange.
std::expected<ServerFacts, std::string> query_server(const CallerConnection& connection) {
  // Can live on the stack because the loop turns only inside wait_for_all(), so the callbacks
  // write to it during that call.
  ServerFacts facts;
  pa_context* context = connection.context();
  const std::size_t failed = connection.wait_for_all(
      {pa_context_get_server_info(context, on_server_info, &facts),
       pa_context_get_source_info_list(context, on_source, &facts),
       pa_context_get_source_output_info_list(context, on_source_output, &facts)});
  // Must keep the order of the operations above, as the failed index picks the name: 1 gives
  // "sources: " and the error text.
  constexpr std::array<std::string_view, 3> kQuestions = {"server info", "sources",
                                                          "source outputs"};
  if (failed < kQuestions.size()) {
    return std::unexpected(std::string(kQuestions[failed]) + ": " + connection.last_error());
  }
  return facts;
}

bool is_microphone(const ServerFacts& facts, std::uint32_t source) {
  const auto found = facts.sources.find(source);
  // A stream whose source is not in the list is not counted.
  if (found == facts.sources.end()) return false;
  return !found->second.monitor || found->second.name == facts.default_source;
}

}  // namespace

PulseCaptureSessions::PulseCaptureSessions(std::filesystem::path proc_root)
    : proc_root_(std::move(proc_root)) {}

PulseCaptureSessions::~PulseCaptureSessions() = default;

std::expected<std::vector<std::uint32_t>, std::string>
PulseCaptureSessions::capturing_process_ids() {
  if (!connection_) {
    auto opened = CallerConnection::open(kClientName);
    if (!opened) return std::unexpected("connect: " + opened.error());
    connection_ = std::move(*opened);
  }
  auto facts = query_server(*connection_);
  if (!facts) {
    // Dropped so that the next call connects afresh; this call reports the error without trying
    // again.
    connection_.reset();
    return std::unexpected(facts.error());
  }
  std::vector<std::uint32_t> ids;
  for (const RecordStream& stream : facts->streams) {
    if (stream.corked || !is_microphone(*facts, stream.source)) continue;
    const auto pid = procfs::parse_process_id(stream.process_id);
    // One process may own several streams: accepted streams of 412, 412 and 977 give 412, 977. An
    // id that fails the binary check below is not remembered, so its next stream is checked on its
    // own.
    if (!pid || std::ranges::find(ids, *pid) != ids.end()) continue;
    if (!procfs::process_runs_binary(proc_root_, *pid, stream.binary)) continue;
    ids.push_back(*pid);
  }
  return ids;
}

}  // namespace velka::platform::pulse
