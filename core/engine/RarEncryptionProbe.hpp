// Whether a RAR's entries have encrypted data. bsdtar lists RAR archives quickly at any
// size but says nothing of encryption (it takes the data for damaged when it meets it);
// the unarchiver tells it for every entry but keeps whole listings in memory. So the
// unarchiver reads only the head of the archive (a copy of its first bytes, where the
// first entries' headers are) and tells for those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/ListingOptions.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class RarEncryptionProbe final {
public:
    RarEncryptionProbe() = delete;

    // Bytes of the archive the unarchiver reads, after any program in front of it.
    static constexpr std::int64_t kHeadBytes = 64 * 1024;

    struct Finding {
        // The names of the entries read whose data is encrypted.
        std::unordered_set<std::string> encryptedNames;
        // Entries the unarchiver read in the head.
        std::int64_t entriesRead = 0;
        bool isSolid = false;
    };

    // What the unarchiver reads in the first `kHeadBytes` (past `archiveOffset`) of the
    // archive; nothing found when it reads nothing there. Throws cancelled only.
    [[nodiscard]] static Finding probe(const std::filesystem::path& archive,
                                       std::int64_t archiveOffset,
                                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                       const ListingOptions& options);
};

}  // namespace kelvane
