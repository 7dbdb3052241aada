// The dispatcher's argument readers over generated and mutated call bodies, taken as velka-invoke
// and the page bridge take them (depth check, parse, repeated members): no crash, no sanitizer
// report, and every refusal in the dispatcher's frame.
#include <gtest/gtest.h>

#include <functional>

#include "framework/command.h"
#include "framework/json_read.h"
#include "fuzz/mutator.h"
#include "lib/commands/args.h"

namespace velka::fuzz {
namespace {

using framework::CommandCall;
using lib::commands::Args;
using nlohmann::json;

// Generator and reader loop share these names: top-level members are drawn from them and
// read_every_argument asks for each one, so a generated member is always one that gets read.
constexpr std::array<std::string_view, 12> kKeys = {"path",    "offset", "length",  "bytes",
                                                    "ids",     "hud",    "field",   "task",
                                                    "minutes", "height", "enabled", "status"};

// A random JSON text: the argument keys, boundary numbers, strings with escapes, nesting that now
// and then goes past the limit.
class JsonGenerator {
 public:
  // Kept by reference, so the draws made here and those of the calling test advance one sequence;
  // the Mutator must outlive the generator.
  explicit JsonGenerator(Mutator& random) : random_(random) {}

  std::string body() {
    std::string text = "{";
    // Zero to thirteen members, one more than there are keys. Each name is drawn afresh, so a body
    // can repeat a key, which parse_noting_repeats then meets.
    const std::size_t members = random_.below(kKeys.size() + 2);
    for (std::size_t i = 0; i < members; ++i) {
      if (i > 0) text += ",";
      text += json(std::string(kKeys[random_.below(kKeys.size())])).dump() + ":" + value(0);
    }
    return text + "}";
  }

 private:
  std::string value(std::size_t depth) {
    // Several entries sit just outside an integer type: 256 for u8, 2147483648 and -2147483649 for
    // i32, 4294967296 for u32. 18446744073709551615 is the last u64, and the entry after it fits
    // no 64-bit integer.
    static constexpr std::array<std::string_view, 16> kScalars = {"null",
                                                                  "true",
                                                                  "false",
                                                                  "0",
                                                                  "-1",
                                                                  "1.5",
                                                                  "255",
                                                                  "256",
                                                                  "2147483648",
                                                                  "-2147483649",
                                                                  "4294967296",
                                                                  "9223372036854775807",
                                                                  "18446744073709551615",
                                                                  "18446744073709551616",
                                                                  "1e308",
                                                                  "-0"};
    // Picks 3 to 5 recurse, so beyond depth 80 only 0 to 2 remain and the recursion must end.
    // Containers at depths 0 to 80 inside the outer object give at most 82 levels.
    const std::size_t pick = random_.below(depth > 80 ? 3 : 6);
    if (pick == 0) return std::string(kScalars[random_.below(kScalars.size())]);
    if (pick == 1) return std::to_string(static_cast<std::int64_t>(random_.next()));
    if (pick == 2) return string();
    if (pick == 3 || pick == 4) {
      std::string text = "[";
      // Pick 4 holds no item or one, which builds narrow arrays that can only grow deeper; pick 3
      // holds up to four.
      const std::size_t items = random_.below(pick == 4 ? 2 : 5);
      for (std::size_t i = 0; i < items; ++i) text += (i > 0 ? "," : "") + value(depth + 1);
      return text + "]";
    }
    std::string text = "{";
    const std::size_t members = random_.below(4);
    for (std::size_t i = 0; i < members; ++i) {
      static constexpr std::array<std::string_view, 6> kNames = {"kind",  "keyCode",  "modifiers",
                                                                 "title", "priority", "x"};
      text += (i > 0 ? "," : "") + json(std::string(kNames[random_.below(kNames.size())])).dump() +
              ":" + value(depth + 1);
    }
    return text + "}";
  }

  // Joins up to five pieces of JSON source without escaping them again, so the parser itself has
  // to decode the escapes. One piece is a whole surrogate pair; the last is a high surrogate
  // alone, which stands for no character and can make the body unparsable.
  std::string string() {
    static constexpr std::array<std::string_view, 8> kPieces = {
        "a", "\\n", "\\u0000", "\\ud83c\\udfa4", "\\\"", "/tmp/x.wav", "\xc3\xbc", "\\ud800"};
    std::string text = "\"";
    for (std::size_t i = random_.below(6); i > 0; --i)
      text += kPieces[random_.below(kPieces.size())];
    return text + "\"";
  }

  Mutator& random_;
};

using Reader = std::function<std::expected<void, std::string>(const Args&, std::string_view)>;

// Gives readers with different value types one signature: the value is dropped and just the error
// text is passed on. The lambda copies `read`, since it lives on in the list after this call
// returns.
template <typename F>
Reader reader(F read) {
  return [read](const Args& args, std::string_view key) -> std::expected<void, std::string> {
    auto value = read(args, key);
    if (!value) return std::unexpected(value.error());
    return {};
  };
}

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      reader([](const Args& a, std::string_view k) { return a.text(k); }),
      reader([](const Args& a, std::string_view k) { return a.name(k); }),
      reader([](const Args& a, std::string_view k) { return a.boolean(k); }),
      reader([](const Args& a, std::string_view k) { return a.f64(k); }),
      reader([](const Args& a, std::string_view k) { return a.i32(k); }),
      reader([](const Args& a, std::string_view k) { return a.u32(k); }),
      reader([](const Args& a, std::string_view k) { return a.i64(k); }),
      reader([](const Args& a, std::string_view k) { return a.u64(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_text(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_bool(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_i32(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_i64(k); }),
      reader([](const Args& a, std::string_view k) { return a.byte_list(k); }),
      reader([](const Args& a, std::string_view k) { return a.id_list(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_path_list(k); }),
      reader([](const Args& a, std::string_view k) { return a.hotkey_list(k); }),
      reader([](const Args& a, std::string_view k) { return a.optional_hotkey_list(k); }),
      reader([](const Args& a, std::string_view k) { return a.reminder(k); }),
  };
  return all;
}

// Takes the text as a call body the way the entry points do and reads every key with every reader.
void read_every_argument(const std::string& text) {
  // Measured on the text, before the parser sees it. A body that is too deep counts as turned down
  // and ends here without failing the test.
  if (framework::json_nested_deeper_than(text, framework::kMaxJsonDepth)) return;
  auto parsed = framework::parse_noting_repeats(text);
  if (parsed.value.is_discarded()) return;
  const CommandCall call{"fuzz", std::move(parsed.value), "main",
                         framework::Responder([](framework::CommandResponse) {})};
  const Args args(call);
  for (const auto key : kKeys) {
    // Just the start is compared, because the reason after it differs by reader and value. With
    // twelve keys and eighteen readers, a parsed body gets 216 reads.
    const std::string frame = "invalid args `" + std::string(key) + "` for command `fuzz`: ";
    for (const auto& read : readers()) {
      auto result = read(args, key);
      if (!result) {
        // A fatal assertion leaves this function only; the calling loop goes on to the next body.
        ASSERT_TRUE(result.error().starts_with(frame)) << result.error();
      }
    }
  }
}

TEST(ArgsFuzz, GeneratedBodiesAreReadOrRefusedInTheFrame) {
  Mutator random(0x5EED'0003);
  JsonGenerator generate(random);
  for (std::size_t i = 0; i < iterations(3000); ++i) read_every_argument(generate.body());
}

TEST(ArgsFuzz, MutatedBodiesAreReadOrRefusedInTheFrame) {
  Mutator random(0x5EED'0004);
  JsonGenerator generate(random);
  std::vector<Bytes> corpus;
  for (int i = 0; i < 32; ++i) corpus.push_back(bytes_of(generate.body()));
  // Two hundred nested arrays join the 32 generated bodies, so that cuts, repeats and splices of
  // them give bracket runs of many depths.
  corpus.push_back(bytes_of(std::string(200, '[') + std::string(200, ']')));
  for (std::size_t i = 0; i < iterations(6000); ++i) {
    const Bytes input = random.mutate(corpus);
    read_every_argument(std::string(input.begin(), input.end()));
  }
}

// A raw-bytes body has no named arguments: every reader refuses in the frame.
TEST(ArgsFuzz, RawBytesBodiesAreRefusedInTheFrame) {
  Mutator random(0x5EED'0005);
  for (std::size_t i = 0; i < iterations(50); ++i) {
    // Lengths run from 0 to 63, so an empty payload can come up too.
    framework::Bytes bytes(random.below(64));
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random.next());
    const CommandCall call{"fuzz", std::move(bytes), "main",
                           framework::Responder([](framework::CommandResponse) {})};
    for (const auto& read : readers()) {
      auto result = read(Args(call), "path");
      // The optional readers must refuse as well: a bytes payload is not treated as an absent key.
      // One reason holds for every reader, so the whole message is compared.
      ASSERT_FALSE(result);
      EXPECT_EQ(
          result.error(),
          "invalid args `path` for command `fuzz`: command fuzz expected a value for key path "
          "but the IPC call used a bytes payload");
    }
  }
}

}  // namespace
}  // namespace velka::fuzz
