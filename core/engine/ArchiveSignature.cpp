/*
 * Locates an archive signature in a file's first bytes and reads RAR header flags. find reads a
 * prefix up to the search limit, scans it for each signature and keeps the earliest offset. It
 * checks RAR hits with rarFacts, so a chance match of the RAR bytes is skipped. rarVolumeFollows
 * scans the file's last 256 bytes backwards for a CRC-checked end-of-archive header.
 */
#include "engine/ArchiveSignature.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kelvane {
namespace {

constexpr std::string_view kRar5Signature{"Rar!\x1a\x07\x01\x00", 8};
constexpr std::string_view kRar4Signature{"Rar!\x1a\x07\x00", 7};
constexpr std::string_view kSevenZipSignature{"7z\xbc\xaf\x27\x1c", 6};
constexpr std::string_view kZipSignature{"PK\x03\x04", 4};

// RAR 5.0 header types and flags.
constexpr std::uint64_t kRar5MainHeader = 1;
constexpr std::uint64_t kRar5EncryptionHeader = 4;
constexpr std::uint64_t kRar5HasExtraArea = 0x1;
constexpr std::uint64_t kRar5HasDataArea = 0x2;
constexpr std::uint64_t kRar5Volume = 0x1;
constexpr std::uint64_t kRar5VolumeNumber = 0x2;
// RAR 4 main header type and flags.
constexpr unsigned char kRar4MainHeader = 0x73;
constexpr unsigned kRar4Volume = 0x0001;
constexpr unsigned kRar4NewNumbering = 0x0010;
constexpr unsigned kRar4EncryptedHeaders = 0x0080;
constexpr unsigned kRar4FirstVolume = 0x0100;

// Reads a RAR 5.0 variable-length integer (7 bits a byte, low first).
std::optional<std::uint64_t> readVint(std::string_view bytes, std::size_t& at) {
    std::uint64_t value = 0;
    // Example: bytes 0x85 0x01 give 5 | (1 << 7) = 133. Returns none when the bytes run out, or
    // after ten bytes that all have the high bit set. Either way, `at` is left past whatever was
    // read.
    for (unsigned shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7FU) << shift;
        if ((byte & 0x80U) == 0) return value;
    }
    return std::nullopt;
}

// Computes the CRC32 that RAR headers carry, using a 256-entry table built once on first use.
std::uint32_t crc32Of(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
            values[n] = c;
        }
        return values;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFFU] ^ (crc >> 8U);
    return crc ^ 0xFFFFFFFFU;
}

// Reads `count` bytes (at most 4) starting at `at` as a little-endian number; the caller keeps at
// + count within the bytes. Example: 0x34 0x12 with count 2 gives 0x1234.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8U * i);
    }
    return value;
}

// Returns the last `length` bytes of the file, or the whole file when it is shorter. A file that
// cannot be opened gives an empty string, and a short read is trimmed to what was read.
std::string readSuffix(const std::filesystem::path& file, std::int64_t length) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t start = std::max<off_t>(0, size - length);
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::pread(fd, bytes.data() + filled, bytes.size() - filled,
                                      start + static_cast<off_t>(filled));
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

// Returns up to `limit` bytes from the file's start. An unopenable or empty file gives an empty
// string, which find treats as no signature.
std::string readPrefix(const std::filesystem::path& file, std::int64_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes(static_cast<std::size_t>(limit), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::optional<ArchiveSignature> ArchiveSignature::rarFacts(Format format, std::string_view header) {
    ArchiveSignature facts;
    facts.format = format;
    if (format == Format::rar5) {
        // `header` begins just after the signature, so the size and type varints start after the
        // four CRC bytes.
        std::size_t at = 4;  // the header's CRC32
        const auto size = readVint(header, at);
        const auto type = readVint(header, at);
        if (!size || !type) return std::nullopt;
        // With encrypted headers the main header cannot be read, so only that fact is returned and
        // the volume fields keep their defaults.
        if (*type == kRar5EncryptionHeader) {
            facts.headersEncrypted = true;
            return facts;
        }
        if (*type != kRar5MainHeader) return std::nullopt;
        const auto flags = readVint(header, at);
        if (!flags) return std::nullopt;
        // The extra-area and data-area sizes are present only when their flags say so; they are
        // read only to step past them to the archive flags.
        if ((*flags & kRar5HasExtraArea) != 0 && !readVint(header, at)) return std::nullopt;
        if ((*flags & kRar5HasDataArea) != 0 && !readVint(header, at)) return std::nullopt;
        const auto archiveFlags = readVint(header, at);
        if (!archiveFlags) return std::nullopt;
        facts.isVolume = (*archiveFlags & kRar5Volume) != 0;
        if ((*archiveFlags & kRar5VolumeNumber) != 0) {
            const auto number = readVint(header, at);
            if (!number) return std::nullopt;
            facts.volumeNumber = static_cast<std::int64_t>(*number);
        }
        // Volume number 0 marks a set's first volume, and an archive without the number field
        // keeps 0, so it also counts as first.
        facts.isFirstVolume = facts.volumeNumber == 0;
        return facts;
    }
    // HEAD_CRC (2), HEAD_TYPE (1), HEAD_FLAGS (2), HEAD_SIZE (2).
    if (header.size() < 7 || static_cast<unsigned char>(header[2]) != kRar4MainHeader) {
        return std::nullopt;
    }
    const unsigned flags = static_cast<unsigned char>(header[3]) |
                           (static_cast<unsigned>(static_cast<unsigned char>(header[4])) << 8U);
    facts.isVolume = (flags & kRar4Volume) != 0;
    facts.newNumbering = (flags & kRar4NewNumbering) != 0;
    facts.headersEncrypted = (flags & kRar4EncryptedHeaders) != 0;
    // Before RAR 3.0 there was no first-volume flag; such a set is opened from its ".rar".
    facts.isFirstVolume = !facts.isVolume || (flags & kRar4FirstVolume) != 0 || !facts.newNumbering;
    return facts;
}

std::optional<bool> ArchiveSignature::rarVolumeFollows(const std::filesystem::path& file,
                                                       Format format) {
    // The end-of-archive header is the last one; volumes may be padded with zeros after it.
    const std::string tail = readSuffix(file, 256);
    const std::string_view bytes = tail;
    // Walks `at` backwards from the end, so the last matching header wins. Stopping above 4 keeps
    // the RAR5 CRC32 before `at`, or the RAR 4 HEAD_CRC, in range.
    for (std::size_t at = bytes.size(); at-- > 4;) {
        if (format == Format::rar5) {
            // CRC32, size 3, type 5 (end of archive), header flags, end-of-archive flags.
            if (at + 4 > bytes.size() || bytes[at] != 0x03 || bytes[at + 1] != 0x05) continue;
            // The stored CRC32 covers the four header bytes from size to flags; a mismatch means
            // the bytes matched by chance. Bit 0 of the end-of-archive flags says another volume
            // follows.
            if (crc32Of(bytes.substr(at, 4)) != littleEndian(bytes, at - 4, 4)) continue;
            return (static_cast<unsigned char>(bytes[at + 3]) & 0x01U) != 0;
        }
        // HEAD_CRC (low half of the CRC32 of what follows it), type 0x7B, flags, size.
        if (at < 2 || at + 5 > bytes.size() || static_cast<unsigned char>(bytes[at]) != 0x7B) {
            continue;
        }
        // HEAD_SIZE counts from HEAD_CRC, so the span checked from the type byte is size - 2
        // bytes, and only the low 16 bits of its CRC32 are stored.
        const std::uint32_t size = littleEndian(bytes, at + 3, 2);
        if (size < 7 || at - 2 + size > bytes.size()) continue;
        if ((crc32Of(bytes.substr(at, size - 2)) & 0xFFFFU) != littleEndian(bytes, at - 2, 2)) {
            continue;
        }
        return (littleEndian(bytes, at + 1, 2) & 0x0001U) != 0;
    }
    return std::nullopt;
}

std::optional<ArchiveSignature> ArchiveSignature::find(const std::filesystem::path& file,
                                                       std::int64_t searchLimit) {
    const std::string bytes = readPrefix(file, searchLimit);
    if (bytes.empty()) return std::nullopt;
    const std::string_view view = bytes;

    struct Candidate {
        Format format;
        std::string_view signature;
    };
    static constexpr std::array<Candidate, 4> kCandidates{{
        {Format::rar5, kRar5Signature},
        {Format::rar4, kRar4Signature},
        {Format::sevenZip, kSevenZipSignature},
        {Format::zip, kZipSignature},
    }};
    // The earliest signature wins; a RAR one only with a main header that reads (a stub may
    // hold the signature's bytes by chance).
    std::optional<ArchiveSignature> best;
    for (const Candidate& candidate : kCandidates) {
        std::size_t from = 0;
        while (from < view.size()) {
            // Each candidate searches only before the best offset so far; a later candidate
            // replaces the best only when it starts strictly earlier. At an equal offset, the
            // earlier entry in the list is kept. A rejected RAR hit resumes the search one byte
            // on.
            const std::size_t at = view.find(candidate.signature, from);
            if (at == std::string_view::npos) break;
            if (best && static_cast<std::int64_t>(at) >= best->offset) break;
            std::optional<ArchiveSignature> found;
            if (candidate.format == Format::rar4 || candidate.format == Format::rar5) {
                found = rarFacts(candidate.format, view.substr(at + candidate.signature.size()));
            } else {
                found = ArchiveSignature{};
                found->format = candidate.format;
            }
            if (found) {
                found->offset = static_cast<std::int64_t>(at);
                best = found;
                break;
            }
            from = at + 1;
        }
    }
    return best;
}

}  // namespace kelvane
