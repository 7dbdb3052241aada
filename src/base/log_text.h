// Text quoted in a log line: whatever it holds, the line stays one line.
#pragma once

#include <string>
#include <string_view>

namespace velka::base {

// `text` with line breaks, tabs and the other control characters written as "\n", "\r", "\t"
// and "\xNN".
std::string escape_controls(std::string_view text);

}  // namespace velka::base
