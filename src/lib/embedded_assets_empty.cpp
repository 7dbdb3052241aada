// Stands in for the generated table until the web build is embedded.
#include "embedded_assets.h"

namespace velka::lib {

const framework::EmbeddedAssetTable& embedded_asset_table() {
  static const framework::EmbeddedAssetTable table{};
  return table;
}

}  // namespace velka::lib
