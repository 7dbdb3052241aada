/*
 * Checks Connection against a running PulseAudio server, with a query whose answer must arrive,
 * and against a socket path that does not exist, where open must return an error text.
 */
#include "platform/pulse/pulse_connection.h"

#include <gtest/gtest.h>
#include <pulse/introspect.h>

#include <cstdlib>
#include <string>

namespace velka::platform::pulse {
namespace {

TEST(PulseConnection, ConnectsAndAnswersAQuery) {
  auto connection = Connection::open("velka-test");
  ASSERT_TRUE(connection) << connection.error();
  struct Query {
    const Connection* connection;
    std::string default_sink;
  } query{connection->get(), {}};
  // Held from sending the request to the end of the wait, and released before the connection goes
  // away.
  Connection::Lock lock(**connection);
  ASSERT_TRUE((*connection)
                  ->wait_for(pa_context_get_server_info(
                      (*connection)->context(),
                      [](pa_context*, const pa_server_info* info, void* userdata) {
                        auto* q = static_cast<Query*>(userdata);
                        // A failed query delivers a null info; the signal below is sent
                        // regardless, so the waiter wakes either way.
                        if (info != nullptr && info->default_sink_name != nullptr) {
                          q->default_sink = info->default_sink_name;
                        }
                        Connection::signal(q->connection->mainloop());
                      },
                      &query)));
  // The server must be set up with "spk" as its default sink.
  EXPECT_EQ(query.default_sink, "spk");
}

TEST(PulseConnection, FailsWithTheServerErrorWhenNothingListens) {
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string previous = saved ? saved : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/velka-test/native", 1);
  auto connection = Connection::open("velka-test");
  // Restored before the assertions, which may leave the test early.
  if (saved) setenv("PULSE_SERVER", previous.c_str(), 1);
  ASSERT_FALSE(connection);
  EXPECT_FALSE(connection.error().empty());
}

}  // namespace
}  // namespace velka::platform::pulse
