// Linked into every test program of the "audio" label: the program runs its tests against a
// PulseAudio server of its own, so programs running in parallel cannot hear or reconfigure each
// other's devices.
#include <gtest/gtest.h>

#include "support/pulse_test_server.h"

namespace velka::test_support {
namespace {

class PulseTestEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    auto started = PulseTestServer::start();
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
  }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<PulseTestServer> server_;
};

[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new PulseTestEnvironment);

}  // namespace
}  // namespace velka::test_support
