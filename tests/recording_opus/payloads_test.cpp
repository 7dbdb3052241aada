/*
 * Compares an import result's JSON as exact text, so a reordered field or a changed number form
 * fails the test.
 */
#include <gtest/gtest.h>

#include "recording_opus/import_transcode.h"

namespace velka::recording_opus {
namespace {

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  EXPECT_EQ(to_json(ImportTranscodeResult{"/t/x.ogg", 10, "audio/ogg", "ogg"}),
            R"({"filePath":"/t/x.ogg","fileSize":10,"mime":"audio/ogg","extension":"ogg"})");
}

}  // namespace
}  // namespace velka::recording_opus
