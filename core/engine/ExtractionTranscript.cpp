#include "engine/ExtractionTranscript.hpp"

#include <algorithm>
#include <utility>

#include "engine/StrictDecimal.hpp"
#include "model/ArchiveEntry.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

// What is left of a line a progress display redrew: the text after its last backspace or
// carriage return.
std::string_view afterRedraws(std::string_view line) {
    const std::size_t cut = line.find_last_of("\b\r");
    return cut == std::string_view::npos ? line : line.substr(cut + 1);
}

}  // namespace

ExtractionTranscript::ExtractionTranscript(Tool tool, std::filesystem::path destination)
    : tool_(tool), destinationPrefix_(destination.lexically_normal().string()) {
    while (destinationPrefix_.size() > 1 && destinationPrefix_.ends_with('/')) {
        destinationPrefix_.pop_back();
    }
    destinationPrefix_ += '/';
}

ProcessRunner::StreamObservers ExtractionTranscript::observers() {
    return {[this](std::string_view chunk) { consumeStdout(chunk); },
            [this](std::string_view chunk) { consumeStderr(chunk); }};
}

void ExtractionTranscript::consumeStdout(std::string_view chunk) {
    stdoutLines_.feed(chunk, [this](std::string_view line) {
        switch (tool_) {
            case Tool::sevenZip:
                sevenZipOutputLine(line);
                break;
            case Tool::unarchiver:
                unarchiverOutputLine(line, true);
                break;
            case Tool::bsdtar:
                break;
        }
    });
}

void ExtractionTranscript::consumeStderr(std::string_view chunk) {
    stderrLines_.feed(chunk, [this](std::string_view line) {
        switch (tool_) {
            case Tool::sevenZip:
                sevenZipErrorLine(line);
                break;
            case Tool::unarchiver:
                message(line);
                break;
            case Tool::bsdtar:
                bsdtarErrorLine(line, true);
                break;
        }
    });
}

void ExtractionTranscript::finishRun() {
    stdoutLines_.finish([this](std::string_view line) {
        if (tool_ == Tool::unarchiver) unarchiverOutputLine(line, false);
        if (tool_ == Tool::sevenZip) sevenZipOutputLine(line);
    });
    stderrLines_.finish([this](std::string_view line) {
        if (tool_ == Tool::bsdtar) bsdtarErrorLine(line, false);
        if (tool_ == Tool::sevenZip) sevenZipErrorLine(line);
        if (tool_ == Tool::unarchiver) message(line);
    });
}

bool ExtractionTranscript::isFlagged(std::string_view normalizedName) const {
    return tooManyFlagged_ || flagged_.contains(std::string(normalizedName));
}

void ExtractionTranscript::flag(std::string_view name) {
    std::string_view relative = name;
    if (relative.starts_with(destinationPrefix_)) relative.remove_prefix(destinationPrefix_.size());
    std::string normalized = ArchiveEntry::normalizePath(relative);
    if (normalized.empty()) return;
    if (flagged_.size() >= kMaxFlagged) {
        tooManyFlagged_ = true;
        return;
    }
    flagged_.insert(std::move(normalized));
}

void ExtractionTranscript::started(std::string_view name) {
    unfinished_ = ArchiveEntry::normalizePath(name);
}

void ExtractionTranscript::message(std::string_view line) {
    const std::string_view text = UnicodeText::trimmedWhitespace(afterRedraws(line));
    if (text.empty()) return;
    ++messageCount_;
    if (messages_.size() < kMaxMessages) messages_.emplace_back(text);
}

void ExtractionTranscript::countFailures(std::string_view line) {
    // 7-Zip: "Sub items Errors: 2" (printed twice, the same count); the unarchiver:
    // "Extraction to directory "x" failed (3 files failed.)".
    std::string_view digits;
    if (line.starts_with("Sub items Errors: ")) {
        digits = line.substr(18);
        if (const auto count = StrictDecimal::parseInt64(UnicodeText::trimmedWhitespace(digits))) {
            countedFailures_ = std::max(countedFailures_, *count);
        }
        return;
    }
    const std::size_t open = line.rfind(" (");
    if (!line.starts_with("Extraction to directory") || open == std::string_view::npos) return;
    digits = line.substr(open + 2);
    digits = digits.substr(0, digits.find(' '));
    if (const auto count = StrictDecimal::parseInt64(digits)) countedFailures_ += *count;
}

void ExtractionTranscript::sevenZipOutputLine(std::string_view line) {
    const std::string_view text = afterRedraws(line);
    if (text.starts_with("- ")) {
        started(text.substr(2));
        return;
    }
    countFailures(text);
}

void ExtractionTranscript::sevenZipErrorLine(std::string_view line) {
    const std::string_view text = UnicodeText::trimmedWhitespace(afterRedraws(line));
    if (text.empty()) return;
    message(text);
    // "ERROR: CRC Failed : dir/a.txt"; an archive-level "ERROR: errno=28 : No space left on
    // device" names no entry, and no file of that name is among those written.
    if (!text.starts_with("ERROR: ")) return;
    const std::size_t separator = text.rfind(" : ");
    if (separator == std::string_view::npos) return;
    flag(text.substr(separator + 3));
}

void ExtractionTranscript::unarchiverOutputLine(std::string_view line, bool terminated) {
    if (!line.starts_with("  ")) {
        countFailures(line);
        message(line);
        return;
    }
    std::string_view entry = line.substr(2);
    // The verdict follows the name once the entry is written: "... OK." or "... Failed!".
    const std::size_t verdictAt = entry.rfind("... ");
    std::string_view verdict;
    if (verdictAt != std::string_view::npos) {
        verdict = entry.substr(verdictAt + 4);
        entry = entry.substr(0, verdictAt);
    } else if (entry.ends_with("...")) {
        entry.remove_suffix(3);
    }
    // "name  (20000 B)", "name  (dir)".
    if (const std::size_t size = entry.rfind("  ("); size != std::string_view::npos) {
        entry = entry.substr(0, size);
    }
    if (!terminated || verdict.empty()) {
        started(entry);
        return;
    }
    if (verdict.starts_with("OK")) {
        if (unfinished_ && *unfinished_ == ArchiveEntry::normalizePath(entry)) unfinished_.reset();
        return;
    }
    flag(entry);
    message(line);
    unfinished_.reset();
}

void ExtractionTranscript::bsdtarErrorLine(std::string_view line, bool terminated) {
    if (!line.starts_with("x ")) {
        message(line);
        return;
    }
    const std::string_view entry = line.substr(2);
    const std::size_t colon = entry.find(": ");
    if (colon == std::string_view::npos) {
        // A line of its own is a finished entry; an unterminated one was being written.
        if (terminated) {
            unfinished_.reset();
        } else {
            started(entry);
        }
        return;
    }
    // "x name: Write failed: No space left on device". A name holding ": " itself is
    // flagged under each reading; only a file of that exact name is ever touched.
    for (std::size_t at = colon; at != std::string_view::npos; at = entry.find(": ", at + 1)) {
        flag(entry.substr(0, at));
    }
    message(line);
    unfinished_.reset();
}

}  // namespace kelvane
