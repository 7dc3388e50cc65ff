/*
 * Runs archiver tools and turns what they print into progress reports and errors. run hands each
 * output chunk to a ProgressReader and passes any report it yields to the progress handler, while
 * locate and toolName pick the executable and the name used in error texts. After a failed run,
 * toolMessages keeps only the tool's own message lines, cutting away the archive and entry names
 * that 7-Zip and the unarchiver print around them, and messageLines lower-cases them for phrase
 * matching. failureOf then tries, in order, a password problem, memory exhaustion for reading
 * operations, a diagnosis of the archive file, and finally the tool's first readable line or a
 * fixed "<operation> failed (exit N)" text, which namesOnlyTheExitCode later recognises.
 */
#include "engine/ArchiverRun.hpp"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ToolCancellation.hpp"
#include "localization/S.hpp"
#include "platform/UnicodeText.hpp"
#include "process/LineProgressCounter.hpp"
#include "process/ProcessRunner.hpp"
#include "process/SevenZipToolContract.hpp"
#include "process/TarToolContract.hpp"
#include "process/UnarchiverToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Splits on either CR or LF and drops lines that are blank after trimming, so a CRLF pair yields
// no empty line: "a\r\nb" gives "a" and "b". The views point into `text`, so the caller's string
// must outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = UnicodeText::trimmedWhitespace(text.substr(0, end));
        if (!line.empty()) lines.push_back(line);
        // Skips the break character itself; at the last line `end` equals the size, and the min
        // keeps the removal within the text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// 7-Zip prints its errors on standard error as "ERROR: <message> : <entry>", or as
// "ERROR: <archive>" followed by the message on the next line.
std::optional<std::string_view> sevenZipMessage(std::string_view line,
                                                const std::vector<std::string>& archiveNames) {
    // Lines with neither prefix, such as the message line that follows "ERROR: <archive>", fall
    // through to the last return and count whole.
    for (const std::string_view prefix : {"ERROR: ", "WARNING: "}) {
        if (!line.starts_with(prefix)) continue;
        line.remove_prefix(prefix.size());
        // Matched by suffix, so a name printed with a longer path in front of it still counts as
        // the archive's name.
        const auto isArchiveName = [&archiveNames](std::string_view text) {
            return std::any_of(archiveNames.begin(), archiveNames.end(),
                               [text](const std::string& name) { return text.ends_with(name); });
        };
        if (const auto separator = line.find(" : "); separator != std::string_view::npos) {
            // An archive that cannot be opened comes first: "ERROR: <archive> : <message>".
            const std::string_view head = line.substr(0, separator);
            // In the usual "<message> : <entry>" form the head is the message, and the entry name
            // after it is dropped.
            if (!isArchiveName(head)) return head;
            const std::string_view tail = line.substr(separator + 3);
            // When both sides name the archive, no message is left.
            return isArchiveName(tail) ? std::nullopt : std::optional<std::string_view>(tail);
        }
        // The bare "ERROR: <archive>" line carries no reason; the line after it holds the reason.
        if (isArchiveName(line)) return std::nullopt;
        return line;
    }
    return line;
}

// The unarchiver puts the archive's name in front of some messages ("x.zip: This archive
// requires a password…"), an entry's name in front of its outcome ("a.txt  (5 B)... OK.")
// and the destination in quotes into its last line.
std::optional<std::string_view> unarchiverMessage(std::string_view line,
                                                  const std::vector<std::string>& archiveNames) {
    for (const std::string& name : archiveNames) {
        // Example: with the name "x.zip", "x.zip: This archive requires a password" gives "This
        // archive requires a password", which matches the lsar phrase "password" once lower-cased.
        if (!name.empty() && line.starts_with(name) && line.substr(name.size()).starts_with(": ")) {
            return line.substr(name.size() + 2);
        }
    }
    // The last "... " is the one taken, so "a.txt  (5 B)... OK." gives "OK." even when the entry
    // name itself holds "... ".
    if (const auto outcome = line.rfind("... "); outcome != std::string_view::npos) {
        return line.substr(outcome + 4);
    }
    // An entry line that ends at "..." has no outcome yet and carries no message.
    if (line.ends_with("...")) return std::nullopt;
    // Keeps only what follows the last quote, so a quoted destination path is not read as the
    // tool's words.
    if (const auto quote = line.rfind('"'); quote != std::string_view::npos) {
        return line.substr(quote + 1);
    }
    return line;
}

std::vector<std::string> archiveNamesOf(const ArchiverRun::FailureRules& rules) {
    // When no archive is known, no prefix is cut and no line is dropped for naming it.
    if (rules.archive.empty()) return {};
    std::vector<std::string> names{rules.archive.string(),
                                   UnarchiverToolContract::pathArgument(rules.archive),
                                   rules.archive.filename().string()};
    // Empty forms are removed because an empty name would end every line and so match every line
    // in the suffix test of sevenZipMessage.
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    return names;
}

}  // namespace

std::string_view ArchiverRun::toolName(Tool tool) {
    switch (tool) {
        case Tool::sevenZip:
            return SevenZipToolContract::kToolName;
        case Tool::lsar:
            return UnarchiverToolContract::kListerName;
        case Tool::unar:
            return UnarchiverToolContract::kExtractorName;
        case Tool::bsdtar:
        case Tool::anyTar:
            return TarToolContract::kToolName;
    }
    // Reached only for a value outside the enumerators; the 7-Zip name is used then.
    return SevenZipToolContract::kToolName;
}

fs::path ArchiverRun::locate(Tool tool, const BinaryLocator::SearchFolders& folders) {
    std::optional<fs::path> found;
    switch (tool) {
        case Tool::sevenZip:
            found = BinaryLocator::sevenZipURL(folders);
            break;
        case Tool::lsar:
            found = BinaryLocator::lsarURL(folders);
            break;
        case Tool::unar:
            found = BinaryLocator::unarURL(folders);
            break;
        case Tool::bsdtar:
            found = BinaryLocator::libarchiveTarURL(folders);
            break;
        case Tool::anyTar:
            found = BinaryLocator::bsdtarURL(folders);
            break;
    }
    // Thrown rather than returned empty, so every caller can use the path without checking it.
    if (!found) throw ArchiveEngineError::binaryNotFound(std::string(toolName(tool)));
    return *found;
}

ProcessResult ArchiverRun::run(const Invocation& invocation,
                               const std::shared_ptr<ProcessCancellationToken>& cancellation,
                               const ProgressReader& reader, const ProgressHandler& onProgress) {
    std::function<void(std::string_view)> onChunk;
    // Unless both a reader and a handler are given, the runner gets an empty chunk callback and
    // the output is not scanned for progress.
    if (reader && onProgress) {
        // Chunks in which the reader finds no report are passed over without a call to the
        // handler.
        onChunk = [&reader, &onProgress](std::string_view chunk) {
            if (const auto report = reader(chunk)) onProgress(*report);
        };
    }
    return ToolCancellation::reported([&] {
        return ProcessRunner::run(invocation.executable, invocation.arguments,
                                  invocation.workingDirectory, invocation.environment,
                                  invocation.captureFullStdout, cancellation, onChunk,
                                  invocation.observers);
    });
}

ArchiverRun::ProgressReader ArchiverRun::sevenZipPercentages() {
    return
        [](std::string_view chunk) { return ArchiveEngineService::parseSevenZipProgress(chunk); };
}

ArchiverRun::ProgressReader ArchiverRun::countedLines(LineProgressCounter& counter) {
    // The counter is held by reference, so it must outlive every run that uses this reader, as the
    // tester's local counter does.
    return [&counter](std::string_view chunk) { return counter.consume(chunk); };
}

std::vector<std::string> ArchiverRun::messageLines(const ProcessResult& result,
                                                   const FailureRules& rules) {
    std::vector<std::string> messages = toolMessages(result, rules);
    // Lower-cased so that password phrases, which must themselves be written in lower case, match
    // however the tool capitalised its message.
    for (std::string& message : messages) message = UnicodeText::lowercased(message);
    return messages;
}

std::vector<std::string> ArchiverRun::toolMessages(const ProcessResult& result,
                                                   const FailureRules& rules) {
    const std::vector<std::string> archiveNames = archiveNamesOf(rules);
    std::vector<std::string> messages;
    // Empty lines and locale warnings are dropped. The remaining lines keep the order the tool
    // printed them in, with standard output before standard error for the unarchiver.
    const auto add = [&messages](std::optional<std::string_view> message) {
        // A tool that finds the user's locale missing says so first; it is no reason.
        if (message && !message->empty() &&
            message->find("Failed to set default locale") == std::string_view::npos) {
            messages.emplace_back(*message);
        }
    };
    const std::string standardError = result.stderrString();
    // 7-Zip's reasons are read from standard error only.
    if (rules.tool == Tool::sevenZip) {
        // Standard output holds the progress lines, which echo entry and archive names.
        for (const std::string_view line : linesOf(standardError)) {
            add(sevenZipMessage(line, archiveNames));
        }
        return messages;
    }
    const std::string standardOutput = result.stdoutString();
    // A JSON listing on standard output is data, not a message.
    const bool outputIsDocument = UnicodeText::trimmedWhitespace(standardOutput).starts_with('{');
    if (!outputIsDocument) {
        for (const std::string_view line : linesOf(standardOutput)) {
            add(unarchiverMessage(line, archiveNames));
        }
    }
    // The unarchiver's standard error is read in every case, after standard output.
    for (const std::string_view line : linesOf(standardError)) {
        add(unarchiverMessage(line, archiveNames));
    }
    return messages;
}

bool ArchiverRun::isPasswordProblem(const ProcessResult& result, const FailureRules& rules) {
    // Without encrypted entries, or without phrases, no output counts as a password problem,
    // however it is worded.
    if (!rules.passwordPossible || rules.passwordPhrases.empty()) return false;
    for (const std::string& message : messageLines(result, rules)) {
        for (const std::string_view phrase : rules.passwordPhrases) {
            // A plain substring test: "ERROR: Wrong password : a.txt" is cut to "Wrong password",
            // lower-cased, and matches "wrong password".
            if (message.find(phrase) != std::string::npos) return true;
        }
    }
    return false;
}

ArchiveEngineError ArchiverRun::passwordError(bool hadPassword) {
    return hadPassword ? ArchiveEngineError::wrongPassword()
                       : ArchiveEngineError::passwordRequired();
}

namespace {

// How much of a tool's words go into a message: enough for its reason, not a screenful.
constexpr std::size_t kToolWordsLimit = 160;

// A tool's line as a person can read it: what a progress display left after redrawing
// (the text after the last backspace or carriage return), without control characters,
// cut at kToolWordsLimit on a character boundary.
std::string readableLine(std::string_view line) {
    // Example: "  10%\r 55%\r100% done" keeps "100% done", the last state a redrawing progress
    // display showed.
    if (const std::size_t redraw = line.find_last_of("\b\r"); redraw != std::string_view::npos) {
        line.remove_prefix(redraw + 1);
    }
    std::string text;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes below 0x20 and DEL are removed; bytes from 0x80 up pass, so UTF-8 text
        // stays intact.
        if (byte < 0x20 || byte == 0x7F) continue;
        text.push_back(c);
    }
    text = std::string(UnicodeText::trimmedWhitespace(text));
    if (text.size() > kToolWordsLimit) {
        // The cut backs up over UTF-8 continuation bytes (10xxxxxx) so that it lands on a
        // character's first byte: if bytes 159 and 160 form one two-byte character, the cut
        // becomes 159 and that character is left out whole.
        std::size_t cut = kToolWordsLimit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
        text = text.substr(0, cut) + "…";
    }
    return text;
}

// The first of the tool's readable lines, with a mark when it said more.
std::string toolWords(const std::vector<std::string>& messages) {
    std::string first;
    std::size_t readable = 0;
    for (const std::string& message : messages) {
        std::string line = readableLine(message);
        if (line.empty()) continue;
        // Every readable line is counted but only the first is kept; a second one adds the
        // trailing " …".
        if (readable++ == 0) first = std::move(line);
    }
    if (readable > 1) first += " …";
    return first;
}

bool isReading(const ArchiverRun::FailureRules& rules) {
    // Substring tests on the operation name: anything that does not create, add or delete, such as
    // "7zz test" or "lsar test", counts as reading.
    for (const std::string_view writing : {"create", "add", "delete"}) {
        if (rules.operation.find(writing) != std::string::npos) return false;
    }
    return true;
}

// What failed, as the start of a sentence that the archive's name completes.
std::string whatFailed(const ArchiverRun::FailureRules& rules) {
    const std::string& operation = rules.operation;
    // The words are checked in this order, so an operation naming several of them takes the first
    // that matches.
    if (operation.find("create") != std::string::npos) {
        return S::t("Could not create the archive: ", "Arşiv oluşturulamadı: ");
    }
    if (operation.find("add") != std::string::npos) {
        return S::t("Could not add to the archive: ", "Arşive eklenemedi: ");
    }
    if (operation.find("delete") != std::string::npos) {
        return S::t("Could not delete from the archive: ", "Arşivden silinemedi: ");
    }
    if (operation.find("test") != std::string::npos) {
        return S::t("Could not test the archive: ", "Arşiv test edilemedi: ");
    }
    // Any unar run counts as an extraction, even when its operation names none of these words.
    if (operation.find("extract") != std::string::npos ||
        rules.tool == ArchiverRun::Tool::unar) {
        return S::t("Could not extract the archive: ", "Arşiv çıkarılamadı: ");
    }
    return S::t("Could not read the archive: ", "Arşiv okunamadı: ");
}

// Whether the tool's end says it ran out of memory: its own words, 7-Zip's exit code for it,
// or a death that allocation failures end in (the tools abort or crash when an allocation
// under the memory limit fails, or are killed when the system runs short).
std::optional<std::string> memoryExhaustion(const ProcessResult& result,
                                            const ArchiverRun::FailureRules& rules,
                                            const std::vector<std::string>& messages) {
    static constexpr std::string_view kPhrases[] = {
        "can't allocate", "cannot allocate", "can not allocate", "out of memory",
        "not enough memory", "memory exhausted", "bad_alloc", "unable to allocate",
        "memory allocation failed"};
    for (const std::string& message : messages) {
        const std::string lower = UnicodeText::lowercased(message);
        for (const std::string_view phrase : kPhrases) {
            // The tool's own line is quoted, made readable and cut, rather than the lower-cased
            // copy.
            if (lower.find(phrase) != std::string::npos) return readableLine(message);
        }
    }
    constexpr int kSevenZipOutOfMemory = 8;
    // Exit 8 counts only for 7-Zip, and only when the process exited by itself rather than by a
    // signal.
    if (rules.tool == ArchiverRun::Tool::sevenZip && result.terminatingSignal == 0 &&
        result.exitCode == kSevenZipOutOfMemory) {
        return std::string("exit 8");
    }
    switch (result.terminatingSignal) {
        case SIGKILL:
        case SIGABRT:
        case SIGSEGV:
        case SIGBUS:
            // The signal's description from strsignal becomes the quoted cause.
            return std::string(::strsignal(result.terminatingSignal));
        default:
            return std::nullopt;
    }
}

}  // namespace

ArchiveEngineError ArchiverRun::failureOf(const ProcessResult& result, const FailureRules& rules) {
    // Checked first, so a password message is never reported as damage or memory exhaustion.
    if (isPasswordProblem(result, rules)) return passwordError(rules.hadPassword);
    // Said in the user's terms when the file or the tools' words tell what is wrong; the
    // archive is known to every run but the bare checks of a result.
    if (!rules.archive.empty()) {
        const std::vector<std::string> messages = toolMessages(result, rules);
        // A path whose filename part is empty, such as one ending in a separator, is named whole.
        const std::string name = rules.archive.filename().empty()
                                     ? rules.archive.string()
                                     : rules.archive.filename().string();
        const std::string tool(toolName(rules.tool));
        if (isReading(rules)) {
            // Only reading runs blame running out of memory on the archive's damage or size; a
            // writing run falls through to the general text.
            if (const auto cause = memoryExhaustion(result, rules, messages)) {
                return ArchiveEngineError::processFailed(
                    S::t("This archive is damaged or too large to read: ",
                         "Bu arşiv hasarlı ya da okunamayacak kadar büyük: ") +
                    name + " (" + tool + ": " + *cause + ")");
            }
        }
        // describe is given the archive's path and the kept message lines; when it returns a text,
        // that text replaces the generic sentence.
        if (auto diagnosis = ArchiveFailureDiagnosis::describe(rules.archive, messages)) {
            return ArchiveEngineError::processFailed(std::move(*diagnosis));
        }
        std::string said;
        // A tool killed by a signal is named with that signal, even if it printed something first.
        if (result.terminatingSignal != 0) {
            said = tool + ": " + ::strsignal(result.terminatingSignal);
        } else {
            said = toolWords(messages);
        }
        if (said.empty()) {
            said = !rules.fixedFailureText.empty()
                       ? rules.fixedFailureText
                       : rules.operation + " failed (exit " + std::to_string(result.exitCode) + ")";
        }
        // Example: a failed "7zz test" of a.7z that printed nothing, with no fixed text, gives
        // "Could not test the archive: a.7z (7zz test failed (exit 2))".
        return ArchiveEngineError::processFailed(whatFailed(rules) + name + " (" + said + ")");
    }
    const std::string standardError = result.stderrString();
    const std::string_view trimmed = UnicodeText::trimmedWhitespace(standardError);
    // Without an archive, the whole trimmed standard error is the message, with no filtering of
    // lines.
    if (!trimmed.empty()) return ArchiveEngineError::processFailed(std::string(trimmed));
    if (!rules.fixedFailureText.empty()) {
        return ArchiveEngineError::processFailed(rules.fixedFailureText);
    }
    return ArchiveEngineError::processFailed(rules.operation + " failed (exit " +
                                             std::to_string(result.exitCode) + ")");
}

bool ArchiverRun::namesOnlyTheExitCode(const ArchiveEngineError& error) {
    if (error.kind() != ArchiveEngineError::Case::processFailed) return false;
    constexpr std::string_view kMarker = " failed (exit ";
    std::string_view text = error.payload();
    // A text with several lines carries more than the exit code.
    if (text.find('\n') != std::string_view::npos) return false;
    const std::size_t at = text.rfind(kMarker);
    if (at == std::string_view::npos) return false;
    // "<operation> failed (exit N)", alone or as the only words after an archive's name.
    std::string_view code = text.substr(at + kMarker.size());
    // The wrapped form "…: a.7z (7zz test failed (exit 2))" ends in two closing parentheses.
    if (code.ends_with("))")) {
        code.remove_suffix(2);
    } else if (code.ends_with(')') && text.substr(0, at).find(" (") == std::string_view::npos) {
        code.remove_suffix(1);
    } else {
        return false;
    }
    // Negative codes such as "exit -1" count too; the rest must be digits only, so "exit 2, see
    // log" does not.
    if (code.starts_with('-')) code.remove_prefix(1);
    return !code.empty() && code.find_first_not_of("0123456789") == std::string_view::npos;
}

void ArchiverRun::expectSuccess(const ProcessResult& result, const FailureRules& rules) {
    // A nonzero exit is thrown as the error failureOf builds; exit 0 returns without any look at
    // the output.
    if (result.exitCode != 0) throw failureOf(result, rules);
}

}  // namespace kelvane
