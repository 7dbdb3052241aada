/*
 * Compares the JSON text of a self-test record with fixed strings, for field order, number forms
 * and non-finite values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "system_audio/self_test.h"

namespace velka::system_audio {
namespace {

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  // The float 0.1f has to print as 0.1, not as its longer double value, and the newline as an
  // escape.
  EXPECT_EQ(to_json(SystemAudioSelfTest{true, true, true, 4800, 0.1f, 48000, "Working", "d\n"}),
            R"({"available":true,"started":true,"permissionGranted":true,"frames":4800,)"
            R"("peak":0.1,"sampleRate":48000,"message":"Working","diagnostics":"d\n"})");
}

TEST(PayloadJson, NonFiniteNumbersAreNullInPlace) {
  SystemAudioSelfTest test;
  test.peak = std::numeric_limits<float>::infinity();
  EXPECT_NE(to_json(test).find(R"("peak":null,)"), std::string::npos);
}

}  // namespace
}  // namespace velka::system_audio
