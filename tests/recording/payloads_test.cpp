/*
 * Compares the JSON text of recording results and file lists character by character, so that key
 * order and number formatting are held fixed as well as the values.
 */
#include "recording/payloads.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velka::recording {
namespace {

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  EXPECT_EQ(to_json(RecordingResult{"/r/velka_recording_1.wav", 2.0, 192044, 48000}),
            R"({"filePath":"/r/velka_recording_1.wav","durationSec":2.0,"fileSize":192044,)"
            R"("sampleRate":48000})");
  // The size is the largest unsigned 64-bit value; passing it through a double would change its
  // digits.
  EXPECT_EQ(to_json(RecordingFile{"/r/a.ogg", 18446744073709551615ULL, 1.25, 48000, 1700000000000}),
            R"({"filePath":"/r/a.ogg","fileSize":18446744073709551615,"durationSec":1.25,)"
            R"("sampleRate":48000,"modifiedMs":1700000000000})");
}

TEST(PayloadJson, NonFiniteNumbersAreNullInPlace) {
  // JSON has no NaN, so the value becomes null while its key keeps its place.
  EXPECT_EQ(to_json(RecordingResult{"p", std::nan(""), 1, 2}),
            R"({"filePath":"p","durationSec":null,"fileSize":1,"sampleRate":2})");
}

TEST(PayloadJson, RecordingFileListIsAnArray) {
  // No recordings must give an empty array, not null.
  EXPECT_EQ(to_json(std::vector<RecordingFile>{}), "[]");
  EXPECT_EQ(to_json(std::vector<RecordingFile>{{"a", 1, 0.5, 8000, 3}, {"b", 2, 1.0, 8000, 4}}),
            R"([{"filePath":"a","fileSize":1,"durationSec":0.5,"sampleRate":8000,"modifiedMs":3},)"
            R"({"filePath":"b","fileSize":2,"durationSec":1.0,"sampleRate":8000,"modifiedMs":4}])");
}

}  // namespace
}  // namespace velka::recording
