// Facts about one opened archive as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/ArchiveEngineKind.hpp"
#include "model/NameEncoding.hpp"

namespace kelvane {

struct TarStreamFacts;

struct ArchiveInfo {
    std::filesystem::path url;
    // As the lister names it; the upper-cased extension when it names none.
    std::string formatName;
    ArchiveEngineKind listEngine = ArchiveEngineKind::sevenZip;
    ArchiveEngineKind extractEngine = ArchiveEngineKind::sevenZip;
    // Size of the archive file on disk; 0 when it cannot be read.
    std::int64_t physicalSize = 0;
    std::int64_t totalUncompressedSize = 0;
    // Packed sizes of the files; the physical size when the lister gave none.
    std::int64_t totalCompressedSize = 0;
    std::int64_t fileCount = 0;
    // Folders of the directory index, synthesized ones included, root excluded.
    std::int64_t folderCount = 0;
    bool isSolid = false;
    bool hasEncryptedEntries = false;
    bool isMultiVolume = false;
    std::int64_t volumeCount = 1;
    bool isModifiable = false;
    // Only part of the archive could be read: the first tool refused it as damaged and the
    // other read what it could, or the tool that read it reported errors. Its test fails,
    // and extracting the whole of it is not a success, whatever the tools say of the part.
    bool isDamaged = false;
    // What was wrong, in the tools' words, as far as they said; empty when not damaged.
    std::string damageReport;
    std::int64_t loadDurationMs = 1;
    // The archive's own comment (ZIP, RAR), as the lister read it; empty when it has none.
    std::string comment;
    // What extraction of a tar stream needs beyond the entries; null for other archives.
    std::shared_ptr<const TarStreamFacts> tarStreamFacts;
    // Every volume file in order, when the lister read a set of them as one archive whose
    // tools must be handed each; empty otherwise.
    std::vector<std::filesystem::path> volumes;
    // The type 7-Zip must be told ("zip") to find the archive in the file, when it does not
    // find it by itself (a self-extracting program before it); empty otherwise.
    std::string sevenZipType;
    // The legacy character set names that are not UTF-8 were decoded from; none when every
    // name is UTF-8 or the tool decoded them itself.
    std::optional<NameEncoding> nameEncoding;

    // Percentage saved over the whole archive; 0 when it grew or is empty.
    [[nodiscard]] double overallCompressionSavedPercent() const {
        if (totalUncompressedSize <= 0) return 0.0;
        const std::int64_t packed = totalCompressedSize > 0 ? totalCompressedSize : physicalSize;
        if (totalUncompressedSize < packed) return 0.0;
        return (1.0 - static_cast<double>(packed) / static_cast<double>(totalUncompressedSize)) *
               100.0;
    }

    // Every field takes part; the tar stream facts, a shared record that is never changed,
    // by identity.
    friend bool operator==(const ArchiveInfo&, const ArchiveInfo&) = default;
};

}  // namespace kelvane
