// What every listing gets after its lister is done: names stored in a legacy character set
// decoded (LegacyNameDecoding; the unarchiver decodes its own), and a disc image whose files
// 7-Zip reads as their compressed bytes (zisofs) read by bsdtar, which decodes them.
#pragma once

#include <memory>

#include "engine/ListingOptions.hpp"
#include "model/ArchiveListing.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane::ListingRefinement {

// Throws only cancelled; a check that fails leaves the listing as it was.
[[nodiscard]] ArchiveListing refined(ArchiveListing listing,
                                     const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                     const ListingOptions& options);

}  // namespace kelvane::ListingRefinement
