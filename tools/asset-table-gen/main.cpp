// Generates the embedded asset table: every file under a folder, Brotli-compressed, in a
// hash-and-displace perfect hash keyed by its URL path, written out as a C++ source file.
//
//   asset-table-gen --root DIR --output FILE.cpp --function NAMESPACE::NAME [--include HEADER]
//                   [--built-in-page]
//
// A folder without index.html (the web interface not built yet) is an error, or with
// --built-in-page a table holding a small built-in index.html.
#include <brotli/encode.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/assets.h"
#include "framework/siphash.h"

namespace {

namespace fs = std::filesystem;
using velka::framework::AssetEntry;
using velka::framework::EmbeddedAssetTable;
using Bytes = std::vector<std::uint8_t>;
using Displacement = std::pair<std::uint32_t, std::uint32_t>;

// Keys per bucket of displacements on average.
constexpr std::size_t kLambda = 5;
constexpr int kHashKeyAttempts = 1000;

constexpr std::string_view kFallbackIndex = R"(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <title>Velka</title>
  </head>
  <body style="font-family: sans-serif; margin: 2rem">
    <h1>Velka</h1>
    <p id="velka-fallback">The web interface was not built into this program.</p>
  </body>
</html>
)";

struct Options {
  fs::path root;
  fs::path output;
  std::string function;
  std::string include;
  bool built_in_page = false;
};

struct Asset {
  std::string key;  // "/" + path relative to the root
  Bytes data;
  Bytes compressed;
};

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> order;  // order[index] = asset at that index
};

std::expected<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--built-in-page") {
      options.built_in_page = true;
      continue;
    }
    if (i + 1 >= argc) return std::unexpected(fmt::format("{} needs a value", flag));
    const std::string value = argv[++i];
    if (flag == "--root") {
      options.root = value;
    } else if (flag == "--output") {
      options.output = value;
    } else if (flag == "--function") {
      options.function = value;
    } else if (flag == "--include") {
      options.include = value;
    } else {
      return std::unexpected(fmt::format("unknown option {}", flag));
    }
  }
  if (options.root.empty() || options.output.empty() || options.function.empty()) {
    return std::unexpected(
        "usage: asset-table-gen --root DIR --output FILE.cpp --function NAMESPACE::NAME "
        "[--include HEADER] [--built-in-page]");
  }
  return options;
}

std::expected<Bytes, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path.string()));
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::expected<std::vector<Asset>, std::string> collect(const fs::path& root, bool built_in_page) {
  std::vector<Asset> assets;
  if (!fs::is_regular_file(root / "index.html")) {
    if (!built_in_page) {
      return std::unexpected(fmt::format(
          "{} has no index.html: the web interface is not built. Run `npm run build` (after "
          "`npm ci`), or configure with -DVELKA_ALLOW_BUILTIN_PAGE=ON to embed a small built-in "
          "page instead",
          root.string()));
    }
    fmt::print("asset-table-gen: {} has no index.html; embedding the built-in page\n",
               root.string());
    assets.push_back({"/index.html", Bytes(kFallbackIndex.begin(), kFallbackIndex.end()), {}});
    return assets;
  }
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    auto data = read_file(item.path());
    if (!data) return std::unexpected(data.error());
    assets.push_back(
        {"/" + fs::relative(item.path(), root).generic_string(), std::move(*data), {}});
  }
  std::ranges::sort(assets, {}, &Asset::key);
  return assets;
}

std::expected<Bytes, std::string> brotli_compress(const Bytes& data) {
  Bytes out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), data.data(), &size, out.data())) {
    return std::unexpected("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

struct KeyHashes {
  std::uint32_t g, f1, f2;
};

KeyHashes hash_of(std::string_view key, std::uint64_t hash_key) {
  const auto hash = velka::framework::siphash13_128(
      0, hash_key, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
  return {static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
          static_cast<std::uint32_t>(hash.h2)};
}

std::uint32_t displace(const KeyHashes& h, Displacement d, std::size_t table_size) {
  return (d.second + h.f1 * d.first + h.f2) % static_cast<std::uint32_t>(table_size);
}

// Places every key on its own index with `hash_key`, buckets with the most keys first; nothing
// when some bucket finds no free displacement.
std::optional<PerfectHash> try_hash_key(const std::vector<Asset>& assets, std::uint64_t hash_key) {
  const std::size_t size = assets.size();
  const std::size_t bucket_count = (size + kLambda - 1) / kLambda;
  std::vector<KeyHashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < size; ++i) {
    hashes.push_back(hash_of(assets[i].key, hash_key));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> bucket_order(bucket_count);
  for (std::size_t b = 0; b < bucket_count; ++b) bucket_order[b] = b;
  std::ranges::stable_sort(bucket_order, std::greater{},
                           [&](std::size_t b) { return buckets[b].size(); });

  PerfectHash result{hash_key, std::vector<Displacement>(bucket_count), {}};
  std::vector<std::optional<std::size_t>> placed(size);
  std::vector<std::uint64_t> tried_in(size, 0);  // generation that last claimed an index
  std::uint64_t generation = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> claims;
  for (const std::size_t bucket : bucket_order) {
    bool found = false;
    for (std::uint32_t d1 = 0; d1 < size && !found; ++d1) {
      for (std::uint32_t d2 = 0; d2 < size && !found; ++d2) {
        ++generation;
        claims.clear();
        bool fits = true;
        for (const std::size_t asset : buckets[bucket]) {
          const std::uint32_t index = displace(hashes[asset], {d1, d2}, size);
          if (placed[index] || tried_in[index] == generation) {
            fits = false;
            break;
          }
          tried_in[index] = generation;
          claims.emplace_back(index, asset);
        }
        if (!fits) continue;
        result.displacements[bucket] = {d1, d2};
        for (const auto& [index, asset] : claims) placed[index] = asset;
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  for (const auto& asset : placed) result.order.push_back(*asset);
  return result;
}

// Hash keys from a fixed sequence, so that the same files give the same table.
std::expected<PerfectHash, std::string> build_perfect_hash(const std::vector<Asset>& assets) {
  std::uint64_t state = 0x76656c6b61617373ULL;
  for (int attempt = 0; attempt < kHashKeyAttempts; ++attempt) {
    state += 0x9e3779b97f4a7c15ULL;  // splitmix64
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    if (auto hash = try_hash_key(assets, z ^ (z >> 31))) return *hash;
  }
  return std::unexpected("no hash key places every key on its own index");
}

// Looks every key up the way the program will, and decompresses every value.
std::expected<void, std::string> verify(const std::vector<Asset>& assets, const PerfectHash& hash) {
  std::vector<AssetEntry> entries;
  for (const std::size_t asset : hash.order) {
    entries.push_back({assets[asset].key, assets[asset].compressed});
  }
  const EmbeddedAssetTable table{hash.hash_key, hash.displacements, entries, {}};
  for (const auto& asset : assets) {
    const AssetEntry* entry = table.find(asset.key);
    if (entry == nullptr || entry->key != asset.key) {
      return std::unexpected(fmt::format("{} does not land on its own entry", asset.key));
    }
    if (table.get(asset.key) != asset.data) {
      return std::unexpected(fmt::format("{} does not decompress to its file", asset.key));
    }
  }
  return {};
}

// A C++ string literal of `bytes`, split over lines; octal escapes for everything unsafe.
std::string literal(std::string_view bytes, std::size_t per_line) {
  std::string out = "\"";
  std::size_t on_line = 0;
  for (const char c : bytes) {
    if (on_line == per_line) {
      out += "\"\n    \"";
      on_line = 0;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      out += fmt::format("\\{:03o}", byte);
    }
    ++on_line;
  }
  return out + "\"";
}

std::string generate(const Options& options, const std::vector<Asset>& assets,
                     const PerfectHash& hash) {
  const auto split = options.function.rfind("::");
  const std::string ns = split == std::string::npos ? "" : options.function.substr(0, split);
  const std::string name =
      split == std::string::npos ? options.function : options.function.substr(split + 2);

  std::ostringstream out;
  out << fmt::format("// Generated by asset-table-gen from {}; do not edit.\n",
                     options.root.filename().string());
  if (!options.include.empty()) out << fmt::format("#include \"{}\"\n", options.include);
  out << "\n#include <cstdint>\n#include <string_view>\n#include <utility>\n\n"
         "#include \"framework/assets.h\"\n\nnamespace {\n\n";
  for (std::size_t index = 0; index < hash.order.size(); ++index) {
    const Asset& asset = assets[hash.order[index]];
    out << fmt::format(
        "// {}\nconst unsigned char kAsset{}[] =\n    {};\n\n", asset.key, index,
        literal({reinterpret_cast<const char*>(asset.compressed.data()), asset.compressed.size()},
                64));
  }
  out << "const std::pair<std::uint32_t, std::uint32_t> kDisplacements[] = {\n";
  for (const auto& [d1, d2] : hash.displacements) out << fmt::format("    {{{}u, {}u}},\n", d1, d2);
  out << "};\n\nconst velka::framework::AssetEntry kEntries[] = {\n";
  for (std::size_t index = 0; index < hash.order.size(); ++index) {
    const Asset& asset = assets[hash.order[index]];
    out << fmt::format("    {{std::string_view({}, {}), {{kAsset{}, {}}}}},\n",
                       literal(asset.key, 1000), asset.key.size(), index, asset.compressed.size());
  }
  out << "};\n\n}  // namespace\n\n";
  if (!ns.empty()) out << fmt::format("namespace {} {{\n\n", ns);
  out << fmt::format(
      "const velka::framework::EmbeddedAssetTable& {}() {{\n"
      "  static const velka::framework::EmbeddedAssetTable table{{0x{:016x}ULL, kDisplacements, "
      "kEntries, {{}}}};\n"
      "  return table;\n}}\n",
      name, hash.hash_key);
  if (!ns.empty()) out << fmt::format("\n}}  // namespace {}\n", ns);
  return out.str();
}

std::expected<void, std::string> run(const Options& options) {
  auto assets = collect(options.root, options.built_in_page);
  if (!assets) return std::unexpected(assets.error());
  for (auto& asset : *assets) {
    auto compressed = brotli_compress(asset.data);
    if (!compressed) return std::unexpected(compressed.error());
    asset.compressed = std::move(*compressed);
  }
  auto hash = build_perfect_hash(*assets);
  if (!hash) return std::unexpected(hash.error());
  if (auto checked = verify(*assets, *hash); !checked) return checked;

  const fs::path partial = options.output.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << generate(options, *assets, *hash);
    if (!out.flush()) return std::unexpected(fmt::format("cannot write {}", partial.string()));
  }
  std::error_code error;
  fs::rename(partial, options.output, error);
  if (error) return std::unexpected(fmt::format("cannot write {}", options.output.string()));
  fmt::print("asset-table-gen: {} files, key 0x{:016x}, {} displacements\n", assets->size(),
             hash->hash_key, hash->displacements.size());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    fmt::print(stderr, "{}\n", options.error());
    return 2;
  }
  if (auto done = run(*options); !done) {
    fmt::print(stderr, "asset-table-gen: {}\n", done.error());
    return 1;
  }
  return 0;
}
