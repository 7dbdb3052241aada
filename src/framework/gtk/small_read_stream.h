// A memory input stream whose reads answer at most kSmallReadBytes. WebKit passes each read of a
// scheme response to the web process as one message, and a message larger than its socket's
// 4 KiB limit goes through a shared-memory region made, mapped, copied and unmapped for it alone;
// reads that fit the limit travel in the socket's own messages.
#pragma once

#include <gio/gio.h>

#include <cstddef>

namespace velka::framework::gtk {

inline constexpr std::size_t kSmallReadBytes = 3584;

// A stream of `bytes` (referenced, not copied).
GInputStream* small_read_stream_new(GBytes* bytes);

}  // namespace velka::framework::gtk
