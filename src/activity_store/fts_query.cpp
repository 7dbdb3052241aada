#include "activity_store/fts_query.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <optional>

#include "base/utf8.h"

namespace velka::activity_store {

namespace {

struct Span {
  std::int32_t begin;
  std::int32_t end;
};

bool is_word_character(UChar32 c) {
  if (c < 0) return false;  // invalid UTF-8
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

// The next run of word characters at or after `at`, which moves past it.
std::optional<Span> next_word(const std::uint8_t* text, std::int32_t length, std::int32_t& at) {
  std::optional<Span> word;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c;
    U8_NEXT(text, at, length, c);
    if (is_word_character(c)) {
      if (!word) word = Span{start, at};
      word->end = at;
    } else if (word) {
      break;
    }
  }
  return word;
}

}  // namespace

std::string fts_match_text(std::string_view query) {
  // ICU walks 32-bit offsets; no term lies that far into a query.
  if (query.size() > INT32_MAX) query = query.substr(0, INT32_MAX);
  const auto* text = reinterpret_cast<const std::uint8_t*>(query.data());
  const auto length = static_cast<std::int32_t>(query.size());

  std::string match;
  std::size_t terms = 0;
  std::int32_t at = 0;
  while (terms < kMaxSearchTerms) {
    const auto word = next_word(text, length, at);
    if (!word) break;
    if (word->end - word->begin < 2) continue;
    if (terms++ > 0) match += " AND ";
    match += '"';
    match += base::lower_case(query.substr(static_cast<std::size_t>(word->begin),
                                           static_cast<std::size_t>(word->end - word->begin)));
    match += "\"*";
  }
  return match;
}

}  // namespace velka::activity_store
