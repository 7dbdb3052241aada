// Turns what the user typed into an FTS5 match text that carries no FTS syntax of its own.
#pragma once

#include <string>
#include <string_view>

namespace velka::activity_store {

inline constexpr std::size_t kMaxSearchTerms = 12;

// The query cut into words at every character that is neither alphabetic nor numeric; words of
// one byte dropped; each lower-cased and written as a quoted prefix phrase ("word"*); the first
// twelve joined by " AND ". Empty when no word is left.
std::string fts_match_text(std::string_view query);

}  // namespace velka::activity_store
