// Where an archive begins inside a file, and what a RAR archive's first header says of
// itself. Self-extracting programs and other prefixed files carry the archive after some
// bytes of their own; the tools open such a file only when told what to look for. A RAR
// says in its main header whether it is one volume of a set (and which), whether its
// headers are encrypted and how its volumes are numbered: those flags, not names with
// digits in them, decide what belongs to a set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvane {

struct ArchiveSignature {
    enum class Format : std::uint8_t { rar4, rar5, zip, sevenZip };

    Format format = Format::zip;
    // Bytes before the archive's signature.
    std::int64_t offset = 0;

    // RAR only, from the main archive header.
    bool isVolume = false;
    // RAR5 numbers its volumes (0 for the first); RAR 4 marks the first one with a flag
    // (archives older than RAR 3.0 do not, and count as first).
    bool isFirstVolume = true;
    std::int64_t volumeNumber = 0;
    // RAR 4: volumes named "name.partN.rar" rather than "name.rar", "name.r00", …
    bool newNumbering = true;
    bool headersEncrypted = false;

    [[nodiscard]] bool isRar() const { return format == Format::rar4 || format == Format::rar5; }

    // How far into a file a self-extracting program's archive is looked for.
    static constexpr std::int64_t kSearchLimit = 8 << 20;

    // The first archive signature at the start of the file or, failing that, within
    // `searchLimit` bytes of it; none when there is none or the file cannot be read. A RAR
    // signature is only taken with a main header that reads.
    [[nodiscard]] static std::optional<ArchiveSignature> find(
        const std::filesystem::path& file, std::int64_t searchLimit = kSearchLimit);

    // Whether the RAR volume `file` says, in its end-of-archive header, that another
    // volume follows it; none when that header cannot be found.
    [[nodiscard]] static std::optional<bool> rarVolumeFollows(const std::filesystem::path& file,
                                                              Format format);

    // The RAR facts of `header`, the bytes that follow a RAR signature (at least the main
    // header); none when they do not read as a main header.
    [[nodiscard]] static std::optional<ArchiveSignature> rarFacts(Format format,
                                                                  std::string_view header);
};

}  // namespace kelvane
