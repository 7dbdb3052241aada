/*
 * Caps how much a GLib memory stream hands out per read by deriving a GObject type from it and
 * replacing its blocking read function.
 */
#include "framework/gtk/small_read_stream.h"

#include <algorithm>

namespace velka::framework::gtk {

namespace {

struct SmallReadStream {
  GMemoryInputStream parent;
};

struct SmallReadStreamClass {
  GMemoryInputStreamClass parent_class;
};

G_DEFINE_TYPE(SmallReadStream, small_read_stream, G_TYPE_MEMORY_INPUT_STREAM)

// The memory stream's own reads, non-blocking and asynchronous ones included, go through read_fn.
gssize read_small(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                  GError** error) {
  // Asking for less is allowed, because a GInputStream read may return fewer bytes than requested:
  // a request for 8192 gets at most 3584, and the caller reads again for the rest.
  return G_INPUT_STREAM_CLASS(small_read_stream_parent_class)
      ->read_fn(stream, buffer, std::min<gsize>(count, kSmallReadBytes), cancellable, error);
}

void small_read_stream_class_init(SmallReadStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_small;
}

void small_read_stream_init(SmallReadStream*) {}

}  // namespace

GInputStream* small_read_stream_new(GBytes* bytes) {
  auto* stream = G_MEMORY_INPUT_STREAM(g_object_new(small_read_stream_get_type(), nullptr));
  g_memory_input_stream_add_bytes(stream, bytes);
  return G_INPUT_STREAM(stream);
}

}  // namespace velka::framework::gtk
