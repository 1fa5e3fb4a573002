// The front end's asset store, generated at build time by
// quillspan-asset-packer (desktop/cmake/Assets.cmake, quillspan_embed_assets)
// from the staged folder build/public. Link the generated library
// quillspan_embedded_assets to get the definition.
#pragma once

#include "asset_store.h"

namespace quillspan::assets {

// The table of every staged file; valid for the life of the process.
const AssetTable& embedded_asset_table();

}  // namespace quillspan::assets
