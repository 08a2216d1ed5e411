#pragma once
// This program's page: the files of web/dist, in a constant table generated
// at build time.
#include "platform/asset_table.h"

namespace tovrik::context {

// Defined by the generated source; refers to constant data only.
platform::EmbeddedAssetTable embedded_asset_table();

}  // namespace tovrik::context
