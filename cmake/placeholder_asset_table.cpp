/*
 * Defines an empty asset table for builds that have no generated one.
 */
#include "context/assets.h"

namespace tovrik::context {
EmbeddedAssetTable embedded_asset_table() { return {}; }
}  // namespace tovrik::context
