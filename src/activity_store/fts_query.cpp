#include "activity_store/fts_query.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <memory>
#include <optional>

namespace velka::activity_store {

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMap = std::unique_ptr<UCaseMap, CaseMapCloser>;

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

// Full Unicode lower-casing in the root locale (final sigma included).
std::string lower_case(UCaseMap* map, std::string_view word) {
  std::string out(word.size() * 2 + 8, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t written =
        ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()), word.data(),
                             static_cast<std::int32_t>(word.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) return std::string(word);
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
}

}  // namespace

std::string fts_match_text(std::string_view query) {
  UErrorCode status = U_ZERO_ERROR;
  CaseMap map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  if (U_FAILURE(status)) return {};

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
    match += lower_case(map.get(), query.substr(static_cast<std::size_t>(word->begin),
                                                static_cast<std::size_t>(word->end - word->begin)));
    match += "\"*";
  }
  return match;
}

}  // namespace velka::activity_store
