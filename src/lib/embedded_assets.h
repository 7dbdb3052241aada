#pragma once

#include "framework/assets.h"

namespace velka::lib {

// The web interface compiled into the executable.
const framework::EmbeddedAssetTable& embedded_asset_table();

}  // namespace velka::lib
