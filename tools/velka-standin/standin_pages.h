#pragma once

#include "framework/assets.h"

namespace velka::standin {

// The web interface built against the hosted-service stand-in, with the upload harness under
// /gui-harness/.
const framework::EmbeddedAssetTable& standin_pages();

}  // namespace velka::standin
