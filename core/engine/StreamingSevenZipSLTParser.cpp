/*
 * Turns 7-Zip's technical listing into archive facts and entries in two phases. consumeLine sends
 * each line to consumeHeaderLine until the first separator line, and to consumeEntryLine after it.
 * Header lines set the format, solid and volume flags, offset, comment and open problems. Entry
 * lines fill the cur* fields of the block being read. flushCurrent runs on each empty line, and
 * once more from the caller at the end; it turns those fields into an ArchiveEntry, updates the
 * counts and totals, and clears them through resetCurrent.
 */
#include "engine/StreamingSevenZipSLTParser.hpp"

#include <utility>

#include "engine/FastTimestampParser.hpp"
#include "engine/StrictDecimal.hpp"
#include "model/SaturatingArithmetic.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

constexpr std::string_view kSeparator = "----------";

// An all-blank text gives an empty view, since find_first_not_of then returns npos.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Sizes that do not read as a plain decimal count as 0, never as a failure.
std::int64_t sizeValue(std::string_view text) {
    if (text.empty()) return 0;
    return StrictDecimal::parseInt64(text).value_or(0);
}

// True for a Unix mode text ("lrwxrwxrwx") that says symbolic link: 7-Zip prints it as
// "Mode = …" for tar and ISO, and after the Windows attribute letters in "Attributes = …"
// for ZIP and 7z.
bool saysSymbolicLink(std::string_view text) {
    // Only the last space-separated word is looked at. For example, "A lrwxrwxrwx" yields
    // "lrwxrwxrwx": it has 10 characters, starts with 'l', and then 'r', so it reads as a link.
    const std::size_t space = text.rfind(' ');
    const std::string_view mode = space == std::string_view::npos ? text : text.substr(space + 1);
    return mode.size() >= 10 && mode.front() == 'l' && (mode[1] == 'r' || mode[1] == '-');
}

// `line` with `prefix` removed, when it starts with it.
bool strip(std::string_view line, std::string_view prefix, std::string_view& rest) {
    if (!line.starts_with(prefix)) return false;
    rest = line.substr(prefix.size());
    return true;
}

}  // namespace

StreamingSevenZipSLTParser::StreamingSevenZipSLTParser(
    std::string formatType, std::function<void(std::int64_t)> onCountUpdate,
    std::string unnamedEntryPath)
    : formatType_(std::move(formatType)),
      onCountUpdate_(std::move(onCountUpdate)),
      unnamedEntryPath_(std::move(unnamedEntryPath)) {
    // Room for a first batch of entries, so small archives do not reallocate while being read.
    entries_.reserve(512);
}

// For example, "logs.TGZ" lowercases to ".tgz" and gives "logs.tar". "data.csv.xz" gives
// "data.csv", since only the last extension is dropped.
std::string StreamingSevenZipSLTParser::unnamedStreamPath(const std::filesystem::path& archive) {
    const std::string stem = archive.stem().string();
    const std::string extension = UnicodeText::lowercased(archive.extension().string());
    for (const std::string_view tarForm : {".tgz", ".tbz", ".tbz2", ".txz", ".tzst", ".taz"}) {
        if (extension == tarForm) return stem + ".tar";
    }
    return stem;
}

void StreamingSevenZipSLTParser::consumeLine(std::string_view line) {
    if (inEntries_) {
        consumeEntryLine(line);
        return;
    }
    // The size is checked before appending, so the last copied line may take the snippet past the
    // limit. Entry lines are never copied, because they return above.
    if (diagnosticSnippet_.size() < kDiagnosticSnippetLimit) {
        diagnosticSnippet_.append(line);
        diagnosticSnippet_.push_back('\n');
    }
    consumeHeaderLine(line);
}

void StreamingSevenZipSLTParser::consumeHeaderLine(std::string_view line) {
    // Kept few and short: a header is a handful of lines, but its text is the archive's.
    constexpr std::size_t kMaxProblems = 16;
    constexpr std::size_t kMaxProblemLength = 512;
    const auto note = [](std::vector<std::string>& into, std::string_view text) {
        text = trimmedSpacesAndTabs(text);
        if (!text.empty() && into.size() < kMaxProblems) {
            into.emplace_back(text.substr(0, kMaxProblemLength));
        }
    };
    // A comment's own lines first: its text is the archive's and may read like anything.
    if (commentBlock_ == CommentBlock::reading) {
        // Only a line of exactly "}" ends the comment; everything else, including an empty line,
        // is kept as comment text.
        if (line == "}") {
            commentBlock_ = CommentBlock::none;
            return;
        }
        // Empty lines before the comment's first text are dropped; empty lines after it are kept.
        if (!comment_.empty() || !line.empty()) {
            if (!comment_.empty()) comment_.push_back('\n');
            comment_.append(line);
        }
        return;
    }
    // Anything other than "{" right after an empty "Comment = " ends the wait and is read as an
    // ordinary header line below.
    if (commentBlock_ == CommentBlock::expectingOpening) {
        commentBlock_ = CommentBlock::none;
        if (line == "{") {
            commentBlock_ = CommentBlock::reading;
            return;
        }
    }
    if (line == "ERRORS:") {
        problemBlock_ = &openErrors_;
        return;
    }
    if (line == "WARNINGS:") {
        problemBlock_ = &openWarnings_;
        return;
    }
    std::string_view rest;
    if (strip(line, "Open ERROR: ", rest)) {
        note(openErrors_, rest);
        return;
    }
    if (strip(line, "Open WARNING: ", rest)) {
        note(openWarnings_, rest);
        return;
    }
    // A problem block runs until an empty line, a "Key = value" line or the separator. That line
    // ends the block and is then read normally below.
    if (problemBlock_ != nullptr) {
        if (!line.empty() && line.find(" = ") == std::string_view::npos && line != kSeparator) {
            note(*problemBlock_, line);
            return;
        }
        problemBlock_ = nullptr;
    }
    if (strip(line, "Comment = ", rest)) {
        comment_.assign(rest);
        // An empty value means the comment may follow as a braced block on the next lines.
        if (rest.empty()) commentBlock_ = CommentBlock::expectingOpening;
    } else if (strip(line, "Type = ", rest)) {
        // Nested formats print one "Type" per layer; the innermost one comes last.
        const std::string_view type = trimmedSpacesAndTabs(rest);
        if (!type.empty()) formatType_ = UnicodeText::uppercased(type);
    } else if (line == "Solid = +") {
        isSolid_ = true;
    } else if (line == "Multivolume = +") {
        isMultiVolume_ = true;
    } else if (strip(line, "Volumes = ", rest)) {
        const auto volumes = StrictDecimal::parseInt64(trimmedSpacesAndTabs(rest));
        // "Volumes = 1" or an unreadable count leaves the archive single-volume.
        if (volumes && *volumes > 1) {
            volumeCount_ = *volumes;
            isMultiVolume_ = true;
        }
    } else if (strip(line, "Offset = ", rest)) {
        // An unreadable offset counts as 0.
        archiveOffset_ = StrictDecimal::parseInt64(trimmedSpacesAndTabs(rest)).value_or(0);
    } else if (line == kSeparator) {
        // From here on every line is an entry line, and the header copy stops growing.
        inEntries_ = true;
    }
}

void StreamingSevenZipSLTParser::consumeEntryLine(std::string_view line) {
    // An empty line ends the block; consecutive empty lines just flush an empty block, which is
    // dropped.
    if (line.empty()) {
        flushCurrent();
        return;
    }
    // The keys differ in their first letter or two, so one branch on the first byte
    // leaves at most two prefix comparisons per line.
    std::string_view rest;
    switch (line.front()) {
        case 'P':
            if (strip(line, "Path = ", rest)) {
                curPath_.assign(rest);
                hasPath_ = true;
            } else if (strip(line, "Packed Size = ", rest)) {
                curPacked_ = sizeValue(rest);
                blockHasKeys_ = true;
            }
            break;
        case 'F':
            // "Folder = +" marks a directory; "Folder = -" changes nothing.
            if (line.starts_with("Folder = ") && line.back() == '+') curIsDir_ = true;
            break;
        case 'A':
            if (strip(line, "Attributes = ", rest)) {
                // Windows attribute text starting with 'D' marks a directory.
                if (rest.starts_with('D')) curIsDir_ = true;
                // A mode only upgrades a plain file to a link, so a hard link named earlier in the
                // block keeps its kind. "Symbolic Link = " and "Hard Link = " lines always set
                // their kind, whatever came before.
                if (saysSymbolicLink(rest) && curLinkKind_ == ArchiveEntryKind::file) {
                    curLinkKind_ = ArchiveEntryKind::symbolicLink;
                }
            }
            break;
        case 'S':
            if (strip(line, "Size = ", rest)) {
                curSize_ = sizeValue(rest);
                blockHasKeys_ = true;
            } else if (strip(line, "Symbolic Link = ", rest) && !rest.empty()) {
                curLinkKind_ = ArchiveEntryKind::symbolicLink;
                curLinkTarget_.assign(rest);
            }
            break;
        case 'H':
            if (strip(line, "Hard Link = ", rest) && !rest.empty()) {
                curLinkKind_ = ArchiveEntryKind::hardLink;
                curLinkTarget_.assign(rest);
            }
            break;
        case 'M':
            if (strip(line, "Mode = ", rest)) {
                if (saysSymbolicLink(rest) && curLinkKind_ == ArchiveEntryKind::file) {
                    curLinkKind_ = ArchiveEntryKind::symbolicLink;
                }
            } else if (strip(line, "Modified = ", rest)) {
                // minuteCache_ is shared across all entries, so timestamps in the same minute can
                // reuse earlier work.
                if (!rest.empty()) curMod_ = FastTimestampParser::parse(rest, minuteCache_);
            } else if (strip(line, "Method = ", rest)) {
                if (!rest.empty()) {
                    curMethod_.assign(rest);
                    hasMethod_ = true;
                }
            }
            break;
        case 'E':
            if (line == "Encrypted = +") curEncrypted_ = true;
            break;
        case 'C':
            if (strip(line, "CRC = ", rest) && !rest.empty()) {
                curCRC_.assign(rest);
                hasCRC_ = true;
            }
            break;
        default:
            break;
    }
}

void StreamingSevenZipSLTParser::flushCurrent() {
    // Only the first and only block of a single-stream file goes without a path; trailing
    // summary lines ("Warnings: 1") never carry sizes.
    if (!hasPath_ && blockHasKeys_ && entries_.empty() && !unnamedEntryPath_.empty()) {
        curPath_.assign(unnamedEntryPath_);
        hasPath_ = true;
    }
    // Blocks with no path or an empty path leave no entry.
    if (!hasPath_ || curPath_.empty()) {
        resetCurrent();
        return;
    }
    // 7-Zip may mark a directory by a flag or only by a trailing slash, so either one counts.
    const bool isDirectory = curIsDir_ || curPath_.ends_with('/');
    entries_.emplace_back(curPath_, isDirectory, curSize_, curPacked_, curMod_, curEncrypted_,
                          hasCRC_ ? std::optional<std::string_view>(curCRC_) : std::nullopt,
                          hasMethod_ ? std::optional<std::string_view>(curMethod_) : std::nullopt,
                          std::nullopt, ArchiveEntryLink{curLinkKind_, curLinkTarget_});
    // A symbolic link whose target was not printed is counted, so its target can be read from its
    // data later.
    if (!isDirectory && curLinkKind_ == ArchiveEntryKind::symbolicLink && curLinkTarget_.empty()) {
        ++linksWithoutTarget_;
    }
    if (curEncrypted_) anyEncrypted_ = true;
    // Directories are listed as entries but add nothing to the file count or the size totals.
    if (!isDirectory) {
        ++fileCount_;
        totalRaw_ = SaturatingArithmetic::add(totalRaw_, curSize_);
        totalPacked_ = SaturatingArithmetic::add(totalPacked_, curPacked_);
        // The callback fires on the 2500th, 5000th, … file, never for a remainder; the caller
        // reads fileCount() for the final number.
        if (onCountUpdate_ && fileCount_ % kCountUpdateInterval == 0) onCountUpdate_(fileCount_);
    }
    resetCurrent();
}

void StreamingSevenZipSLTParser::resetCurrent() {
    blockHasKeys_ = false;
    hasPath_ = false;
    curPath_.clear();
    curIsDir_ = false;
    curSize_ = 0;
    curPacked_ = 0;
    curMod_.reset();
    curEncrypted_ = false;
    hasCRC_ = false;
    curCRC_.clear();
    hasMethod_ = false;
    curMethod_.clear();
    curLinkKind_ = ArchiveEntryKind::file;
    curLinkTarget_.clear();
}

// The moved-from vector is cleared, so it is left empty and usable whatever the move left in it.
std::vector<ArchiveEntry> StreamingSevenZipSLTParser::takeEntries() {
    std::vector<ArchiveEntry> taken = std::move(entries_);
    entries_.clear();
    return taken;
}

}  // namespace kelvane
