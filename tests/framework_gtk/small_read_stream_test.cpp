// The memory stream that scheme responses are served from: every read, blocking or asynchronous,
// answers at most kSmallReadBytes, and the reads together give the bytes whole and in order.
#include "framework/gtk/small_read_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velka::tests {
namespace {

using framework::gtk::kSmallReadBytes;
using framework::gtk::small_read_stream_new;

// WebKit reads a scheme response into a buffer of this size and sends each read to the web process
// in a message that travels in the socket when it fits this limit.
constexpr std::size_t kWebKitReadBuffer = 8192;
constexpr std::size_t kSocketMessageLimit = 4096;

// Leaves room for the message's own header.
static_assert(kSmallReadBytes <= kSocketMessageLimit - 256);

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 251);
  return bytes;
}

GInputStream* stream_of(const std::vector<std::uint8_t>& bytes) {
  GBytes* wrapped = g_bytes_new_static(bytes.data(), bytes.size());
  GInputStream* stream = small_read_stream_new(wrapped);
  g_bytes_unref(wrapped);
  return stream;
}

TEST(SmallReadStream, BlockingReadsAnswerAtMostTheLimitAndGiveEveryByte) {
  const auto bytes = pattern(3 * kWebKitReadBuffer + 100);
  GInputStream* stream = stream_of(bytes);
  std::vector<std::uint8_t> read_back;
  std::vector<std::uint8_t> buffer(kWebKitReadBuffer);
  for (;;) {
    const gssize read = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr);
    ASSERT_GE(read, 0);
    if (read == 0) break;
    EXPECT_EQ(static_cast<std::size_t>(read),
              std::min(kSmallReadBytes, bytes.size() - read_back.size()));
    read_back.insert(read_back.end(), buffer.begin(), buffer.begin() + read);
  }
  EXPECT_EQ(read_back, bytes);
  g_object_unref(stream);
}

struct AsyncReads {
  explicit AsyncReads(GInputStream* read_from) : stream(read_from) {}

  GInputStream* stream;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kWebKitReadBuffer);
  std::vector<std::uint8_t> read_back;
  std::vector<gssize> sizes;
  bool done = false;

  void next() {
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr,
                              &AsyncReads::on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer self) {
    auto* reads = static_cast<AsyncReads*>(self);
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    reads->sizes.push_back(read);
    if (read <= 0) {
      reads->done = true;
      return;
    }
    reads->read_back.insert(reads->read_back.end(), reads->buffer.begin(),
                            reads->buffer.begin() + read);
    reads->next();
  }
};

// WebKit reads a response asynchronously, as here.
TEST(SmallReadStream, AsynchronousReadsAnswerAtMostTheLimitAndGiveEveryByte) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const auto bytes = pattern(2 * kWebKitReadBuffer + 1);
  AsyncReads reads(stream_of(bytes));
  reads.next();
  while (!reads.done) g_main_context_iteration(context, TRUE);
  EXPECT_EQ(reads.sizes.back(), 0);
  for (const gssize size : reads.sizes) EXPECT_LE(static_cast<std::size_t>(size), kSmallReadBytes);
  // Every read but the last two (the rest, then the end) is a full one.
  EXPECT_EQ(reads.sizes.size(), bytes.size() / kSmallReadBytes + 2);
  EXPECT_EQ(reads.read_back, bytes);
  g_object_unref(reads.stream);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace
}  // namespace velka::tests
