/*
 * Turns PulseAudio's asynchronous introspection calls into blocking ones that return a value or an
 * error text. A query object on the caller's stack travels as userdata to a callback, which copies
 * out what is wanted, marks it found and signals the mainloop. The caller takes the connection's
 * lock, waits for the operation and then reads the query.
 */
#include "platform/pulse/pulse_queries.h"

#include <pulse/introspect.h>

namespace velka::platform::pulse {

namespace {

template <typename Value>
struct Query {
  const Connection* connection;
  Value value{};
  // Stays false when the reply carries no entry, which tells an unknown name from a device with
  // default fields.
  bool found = false;
};

template <typename Info>
void take_device(pa_context*, const Info* info, int eol, void* userdata) {
  auto* query = static_cast<Query<DeviceFacts>*>(userdata);
  if (eol == 0 && info != nullptr) {
    query->value.spec = info->sample_spec;
    query->found = true;
    // Only pa_sink_info has monitor_source_name, so a plain if would not compile for
    // pa_source_info.
    if constexpr (std::is_same_v<Info, pa_sink_info>) {
      if (info->monitor_source_name != nullptr) {
        query->value.monitor_source = info->monitor_source_name;
      }
    }
  }
  // PulseAudio calls with eol 0 for an entry and once more with a nonzero eol for the end or an
  // error, so the waiter is woken only by that last call.
  if (eol != 0) Connection::signal(query->connection->mainloop());
}

std::expected<DeviceFacts, std::string> finish(const Connection& connection, bool completed,
                                               const Query<DeviceFacts>& query,
                                               const std::string& name) {
  // Tested first: only a completed query can blame the name.
  if (!completed) return std::unexpected(connection.last_error());
  if (!query.found) return std::unexpected("no such device: " + name);
  return query.value;
}

}  // namespace

std::expected<ServerDefaults, std::string> server_defaults(const Connection& connection) {
  Query<ServerDefaults> query{&connection};
  Connection::Lock lock(connection);
  const bool completed = connection.wait_for(pa_context_get_server_info(
      connection.context(),
      [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* q = static_cast<Query<ServerDefaults>*>(userdata);
        // A null info means the request failed; the signal below still goes out so the waiter
        // wakes, and found stays false.
        if (info != nullptr) {
          if (info->default_sink_name != nullptr) q->value.default_sink = info->default_sink_name;
          if (info->default_source_name != nullptr) {
            q->value.default_source = info->default_source_name;
          }
          q->found = true;
        }
        Connection::signal(q->connection->mainloop());
      },
      &query));
  if (!completed || !query.found) return std::unexpected(connection.last_error());
  return query.value;
}

std::expected<DeviceFacts, std::string> source_facts(const Connection& connection,
                                                     const std::string& name) {
  Query<DeviceFacts> query{&connection};
  Connection::Lock lock(connection);
  const bool completed = connection.wait_for(pa_context_get_source_info_by_name(
      connection.context(), name.c_str(), take_device<pa_source_info>, &query));
  return finish(connection, completed, query, name);
}

std::expected<DeviceFacts, std::string> sink_facts(const Connection& connection,
                                                   const std::string& name) {
  Query<DeviceFacts> query{&connection};
  Connection::Lock lock(connection);
  const bool completed = connection.wait_for(pa_context_get_sink_info_by_name(
      connection.context(), name.c_str(), take_device<pa_sink_info>, &query));
  return finish(connection, completed, query, name);
}

bool connection_failed(const Connection& connection) {
  const pa_context_state_t state = pa_context_get_state(connection.context());
  // A context that is still connecting counts as not failed.
  return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace velka::platform::pulse
