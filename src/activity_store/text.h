// White space trimming over UTF-8 text.
#pragma once

#include <string_view>

namespace velka::activity_store {

// `text` without leading and trailing Unicode White_Space. Invalid UTF-8 is kept as it stands.
std::string_view trim_white_space(std::string_view text);

}  // namespace velka::activity_store
