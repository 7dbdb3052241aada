// Unicode helpers over UTF-8 text.
#pragma once

#include <string_view>

namespace velka::activity_store {

bool is_valid_utf8(std::string_view text);

// `text` without leading and trailing Unicode White_Space. Invalid UTF-8 is kept as it stands.
std::string_view trim_white_space(std::string_view text);

}  // namespace velka::activity_store
