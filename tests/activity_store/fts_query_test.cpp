// Building the FTS5 match text from what the user typed.
#include "activity_store/fts_query.h"

#include <gtest/gtest.h>

namespace velka::activity_store {
namespace {

struct MatchCase {
  std::string query;
  std::string match;
};

class FtsMatchText : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FtsMatchText, QuotesEachWordAsAPrefixPhrase) {
  EXPECT_EQ(fts_match_text(GetParam().query), GetParam().match) << GetParam().query;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FtsMatchText,
    ::testing::Values(
        MatchCase{"Hello, wörld! a 42", R"("hello"* AND "wörld"* AND "42"*)"},
        MatchCase{"don't", R"("don"*)"}, MatchCase{"", ""}, MatchCase{"?!, ... ;", ""},
        MatchCase{"a b c", ""}, MatchCase{"x+y", ""}, MatchCase{"é", R"("é"*)"}, MatchCase{"e", ""},
        MatchCase{"snake_case", R"("snake"* AND "case"*)"},
        MatchCase{"ÉCOLE Straße", R"("école"* AND "straße"*)"},
        // Digits of other scripts, letter numbers and other numbers are word characters.
        MatchCase{"٤٢ Ⅻ ½", R"("٤٢"* AND "ⅻ"* AND "½"*)"},
        MatchCase{"東京 会議", R"("東京"* AND "会議"*)"},
        // FTS syntax from the user is only ever a separator or part of a quoted word.
        MatchCase{R"(NEAR(alpha beta, 2) OR title:gamma NOT "delta* ^eps)",
                  R"("near"* AND "alpha"* AND "beta"* AND "or"* AND "title"* AND "gamma"* AND )"
                  R"("not"* AND "delta"* AND "eps"*)"},
        MatchCase{R"("" "x"" ab"")", R"("ab"*)"},
        MatchCase{"'; DROP TABLE snapshots; --", R"("drop"* AND "table"* AND "snapshots"*)"},
        MatchCase{"invalid \xff\xfe utf8", R"("invalid"* AND "utf8"*)"}));

TEST(FtsMatchTextLimit, KeepsTheFirstTwelveWords) {
  EXPECT_EQ(fts_match_text("w1 w2 w3 w4 w5 w6 x w7 w8 w9 w10 w11 w12 w13 w14"),
            R"("w1"* AND "w2"* AND "w3"* AND "w4"* AND "w5"* AND "w6"* AND "w7"* AND "w8"* AND )"
            R"("w9"* AND "w10"* AND "w11"* AND "w12"*)");
}

}  // namespace
}  // namespace velka::activity_store
