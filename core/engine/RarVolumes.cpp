#include "engine/RarVolumes.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>


namespace kelvane::RarVolumes {
namespace {

namespace fs = std::filesystem;

// How the names of one set are made.
struct Naming {
    // "name.part" before the number and ".rar" after it, as the file spells them.
    std::string head;
    std::string tail;
    std::size_t digits = 0;
    // Old style: "head" + ".rar" is the first volume, then "head" + ".r00", ".r01"…
    bool oldStyle = false;
    // Where the named file stands in the set (0 for the first).
    std::size_t position = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII letters are lowered, so positions in the copy are positions in the name.
std::string asciiLowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::optional<Naming> namingOf(const std::string& name) {
    const std::string lower = asciiLowercased(name);
    if (lower.size() > 4 && lower.ends_with(".rar")) {
        // "….partNNN.rar"
        std::size_t end = lower.size() - 4;
        std::size_t start = end;
        while (start > 0 && isDigit(lower[start - 1])) --start;
        if (start < end && end - start <= 9 && start >= 5 &&
            lower.compare(start - 5, 5, ".part") == 0) {
            const std::size_t number = std::stoul(lower.substr(start, end - start));
            return Naming{name.substr(0, start), name.substr(end), end - start, false,
                          number > 0 ? number - 1 : 0};
        }
        return Naming{name.substr(0, name.size() - 4), {}, 2, true, 0};
    }
    // "….rNN" (and the later ".sNN" of very long sets are left out).
    if (lower.size() > 4 && lower[lower.size() - 4] == '.' && lower[lower.size() - 3] == 'r' &&
        isDigit(lower[lower.size() - 2]) && isDigit(lower[lower.size() - 1])) {
        const auto number = static_cast<std::size_t>((lower[lower.size() - 2] - '0') * 10 +
                                                     (lower[lower.size() - 1] - '0'));
        return Naming{name.substr(0, name.size() - 4), {}, 2, true, number + 1};
    }
    return std::nullopt;
}

// The name of the volume at `position` (0 is the first) of a set.
std::string volumeName(const Naming& naming, std::size_t position, const std::string& firstOld) {
    if (naming.oldStyle) {
        if (position == 0) return firstOld;
        std::string number = std::to_string(position - 1);
        if (number.size() < 2) number.insert(0, 1, '0');
        return naming.head + ".r" + number;
    }
    std::string digits = std::to_string(position + 1);
    if (digits.size() < naming.digits) digits.insert(0, naming.digits - digits.size(), '0');
    return naming.head + digits + naming.tail;
}

bool isVolumeAt(const fs::path& candidate, std::size_t position, ArchiveSignature::Format format) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) return false;
    const auto facts = ArchiveSignature::find(candidate, 1 << 16);
    if (!facts || facts->format != format || !facts->isVolume) return false;
    // RAR5 numbers its volumes; RAR 4 does not in its main header.
    return format != ArchiveSignature::Format::rar5 ||
           facts->volumeNumber == static_cast<std::int64_t>(position);
}

}  // namespace

std::vector<fs::path> of(const fs::path& archive, const ArchiveSignature& facts) {
    if (!facts.isRar() || !facts.isVolume) return {archive};
    const std::string name = archive.filename().string();
    const auto naming = namingOf(name);
    if (!naming) return {archive};
    const fs::path folder = archive.parent_path();
    // The old naming's first volume is "name.rar" in the letter case the others use.
    std::string firstOld = naming->head + ".rar";
    if (naming->oldStyle && asciiLowercased(name).ends_with(".rar")) firstOld = name;

    std::vector<fs::path> volumes;
    bool holdsArchive = false;
    for (std::size_t position = 0;; ++position) {
        const fs::path candidate = folder / volumeName(*naming, position, firstOld);
        if (!isVolumeAt(candidate, position, facts.format)) break;
        holdsArchive = holdsArchive || candidate.filename() == archive.filename();
        volumes.push_back(candidate);
    }
    if (holdsArchive) return volumes;
    // No first volume: the set starts with the archive itself, as far as it goes on.
    volumes = {archive};
    for (std::size_t position = naming->position + 1;; ++position) {
        const fs::path candidate = folder / volumeName(*naming, position, firstOld);
        if (candidate == archive || !isVolumeAt(candidate, position, facts.format)) break;
        volumes.push_back(candidate);
    }
    return volumes;
}

bool isCutShort(const std::vector<fs::path>& volumes, const ArchiveSignature& facts) {
    if (!facts.isRar() || !facts.isVolume || volumes.empty()) return false;
    return ArchiveSignature::rarVolumeFollows(volumes.back(), facts.format).value_or(false);
}

}  // namespace kelvane::RarVolumes
