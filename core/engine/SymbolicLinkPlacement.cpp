/*
 * Fills in symbolic link targets for a 7-Zip extraction and then creates the links. readTargets
 * takes targets the listing already printed, and reads the rest with one 7-Zip run that writes the
 * links' data to standard output. It cuts that output into pieces by the listed sizes. create
 * takes those targets index by index, so both vectors must line up with `links`. Each link is
 * placed under `destination` only if every folder on its way is a real directory, and failures are
 * collected in Outcome.refused.
 */
#include "engine/SymbolicLinkPlacement.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/ArchiverRun.hpp"
#include "engine/ContainedPath.hpp"
#include "engine/FreeName.hpp"
#include "engine/SevenZipListFile.hpp"
#include "platform/UnicodeText.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Link targets are short; more than this in one archive is not read this way.
constexpr std::int64_t kMaxTargetBytes = 16 << 20;

// True when some folder on the way from `destination` to `relative` is a symbolic link, or
// is not there to hold it.
bool wayLeadsThroughLink(const fs::path& destination, const fs::path& relative) {
    // For example, for "a/b/link" it checks destination/a and then destination/a/b with lstat, so
    // a link is seen as a link and not followed. A folder that is missing, or is not a directory,
    // also counts as blocking the way.
    fs::path place = destination;
    const fs::path parent = relative.parent_path();
    for (const fs::path& part : parent) {
        place /= part;
        struct stat status {};
        if (::lstat(place.c_str(), &status) != 0) return true;
        if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::optional<std::string>> SymbolicLinkPlacement::readTargets(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& links,
    const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const BinaryLocator::SearchFolders& searchFolders) {
    std::vector<std::optional<std::string>> targets(links.size());
    std::vector<std::string> names;
    std::vector<std::size_t> asked;
    std::int64_t expected = 0;
    bool legacyNames = false;
    // Only links without a known target go into the list file; `asked` remembers their positions,
    // and `expected` sums their sizes to check the output against.
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto known = links[i].linkTarget();
        if (known && !known->empty()) {
            targets[i] = std::string(*known);
            continue;
        }
        names.emplace_back(links[i].rawPath());
        asked.push_back(i);
        expected += links[i].uncompressedSize();
        // A single name that is not valid UTF-8 switches the whole run to reading the list as raw
        // bytes.
        legacyNames = legacyNames || !UnicodeText::isValidUtf8(links[i].rawPath());
    }
    // Nothing to read, or more data than the limit, leaves the targets as they are, with the
    // unread ones left as none.
    if (asked.empty() || expected > kMaxTargetBytes) return targets;
    const auto tool = BinaryLocator::sevenZipURL(searchFolders);
    if (!tool) return targets;

    const SevenZipListFile listFile("kelvane-links-", names);
    std::vector<std::string> arguments{"x", "-so", "-bd", "-spd",
                                       SevenZipToolContract::passwordSwitch(password)};
    // 7-Zip reads a list file's bytes as they are only when told the list is not UTF-8.
    if (legacyNames) arguments.emplace_back("-scsWIN");
    if (!listing.info().sevenZipType.empty()) arguments.push_back("-t" + listing.info().sevenZipType);
    arguments.push_back(SevenZipToolContract::pathArgument(listing.info().url));
    arguments.push_back(SevenZipToolContract::listFileArgument(listFile.path()));
    const ProcessResult result =
        ArchiverRun::run({*tool, arguments, std::nullopt, std::nullopt, true}, cancellation);
    // If the byte count differs from the listed sizes, no piece can be placed with certainty, so
    // every asked link keeps none.
    if (result.exitCode != 0 || static_cast<std::int64_t>(result.stdoutBytes.size()) != expected) {
        return targets;
    }
    // 7-Zip writes the entries in archive order, which is the listing's order.
    std::size_t offset = 0;
    // For example, with sizes 5 and 3 the first link gets bytes 0–4 and the second gets bytes 5–7.
    for (const std::size_t i : asked) {
        const auto size = static_cast<std::size_t>(links[i].uncompressedSize());
        targets[i] = result.stdoutBytes.substr(offset, size);
        offset += size;
    }
    return targets;
}

SymbolicLinkPlacement::Outcome SymbolicLinkPlacement::create(
    const fs::path& destination, const std::vector<ArchiveEntry>& links,
    const std::vector<std::optional<std::string>>& targets, ExtractOverwriteMode mode) {
    Outcome outcome;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const ArchiveEntry& link = links[i];
        const auto& target = targets[i];
        const auto place = ContainedPath::join(destination, link.id());
        // The target goes to symlink as a C string, so a NUL inside it would cut it short; such
        // targets are refused, as are missing or empty ones.
        if (!place || !target || target->empty() || target->find('\0') != std::string::npos) {
            outcome.refused.emplace_back(link.id());
            continue;
        }
        // An empty relative path means the entry would land on the destination itself.
        const fs::path relative = place->lexically_relative(destination);
        if (relative.empty() || wayLeadsThroughLink(destination, relative)) {
            outcome.refused.emplace_back(link.id());
            continue;
        }
        fs::path at = *place;
        struct stat status {};
        // lstat sees an existing link itself rather than what it points to, so an old link is
        // replaced and not followed.
        if (::lstat(at.c_str(), &status) == 0) {
            // A skipped link is counted neither as made nor as refused.
            if (mode == ExtractOverwriteMode::skipExisting) continue;
            if (mode == ExtractOverwriteMode::autoRename) {
                at = FreeName::beside(at);
            } else if (S_ISDIR(status.st_mode)) {
                outcome.refused.emplace_back(link.id());
                continue;
            } else if (::unlink(at.c_str()) != 0) {
                outcome.refused.emplace_back(link.id());
                continue;
            }
        }
        if (::symlink(target->c_str(), at.c_str()) != 0) {
            outcome.refused.emplace_back(link.id());
            continue;
        }
        ++outcome.made;
    }
    return outcome;
}

}  // namespace kelvane
