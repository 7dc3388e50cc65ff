// What an extraction created, so a failed run can take it back. Before the run it notes the
// items already present where the tool may write (the destination's own items, and
// everything below those that share a name with the top of an entry's path); after a
// failure it removes only items that were not there before, never following links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/ArchiveEntry.hpp"

namespace kelvane {

class ExtractionTranscript;

class ExtractionRollback final {
public:
    ExtractionRollback(std::filesystem::path destination, std::span<const ArchiveEntry> targets);

    // A run that failed on a password or was cancelled wrote nothing worth keeping: every
    // item it created goes.
    void removeCreated() const noexcept;

    struct Verdict {
        // Files the run created and that stay, and their bytes.
        std::int64_t kept = 0;
        std::int64_t keptBytes = 0;
        // Files the run created and that were removed, and the first few of their names.
        std::int64_t removed = 0;
        std::vector<std::string> removedNames;
    };
    static constexpr std::size_t kNamedRemovals = 3;

    // A run that failed keeps what the tool wrote correctly and removes the rest, file by
    // file, by the tool's words: every file it flagged goes; the one it was writing when it
    // stopped goes unless it is whole (its CRC matches the entry's where the listing gives
    // one, else its size does; a hard link the tool made is as whole as its target). Every
    // other file it wrote stays, whatever its size: sparse files and hard links differ from
    // their entries' sizes and are correct.
    [[nodiscard]] Verdict keepVerified(const ExtractionTranscript& transcript) const noexcept;

    // After a run over an archive found damaged as a whole (a stream whose checksum failed,
    // a listing only partly read), whatever the tool said: keeps only the files the
    // listing's checksums prove whole and removes the others, which nothing can vouch for.
    [[nodiscard]] Verdict keepProven() const noexcept;

    // The files the run created, all kept: what a run that succeeded wrote.
    [[nodiscard]] Verdict tally() const noexcept;

    // Whether `file` holds `entry` whole, as far as the listing can tell.
    [[nodiscard]] static bool isWhole(const std::filesystem::path& file, const ArchiveEntry& entry);

private:
    template <class Decide>
    void walkCreated(Decide&& decide) const noexcept;
    // Every regular file the run created, those inside folders it created included, with
    // its path relative to the destination.
    template <class OnFile>
    void walkCreatedFiles(OnFile&& onFile) const noexcept;
    // Keeps `file` (or fails to remove it) and counts it, or removes it and names it.
    static void settle(Verdict& verdict, const std::filesystem::path& file, bool keep,
                       const std::string& normalized) noexcept;

    std::filesystem::path destination_;
    std::span<const ArchiveEntry> targets_;
    std::unordered_set<std::string> topNames_;
    // Relative paths of the items present before the run.
    std::unordered_set<std::string> before_;
};

}  // namespace kelvane
