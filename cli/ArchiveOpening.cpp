/*
 * Opens the archive a command names and turns failures into reports and exit codes. open checks
 * that the file exists, registers a cancellation token with InterruptWatcher, and lists the
 * archive through ListingDispatch while CountLine rewrites a running count on standard error. A
 * thrown ArchiveEngineError becomes a reported exit status. damageStatus and entryNamed add their
 * reports once a listing exists, and every message goes through reportError.
 */
#include "ArchiveOpening.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>

#include "EngineOperation.hpp"
#include "InterruptWatcher.hpp"
#include "ListingOutput.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ListingDispatch.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/AppLanguage.hpp"
#include "localization/S.hpp"
#include "platform/LocaleNumberFormat.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane::cli {
namespace {

// The running count, rewritten in place on a terminal: "name · 12,500 files indexed…".
class CountLine final {
public:
    // The count is shown only when standard error is a terminal; when it is redirected, show does
    // nothing. The locale is read once here.
    explicit CountLine(const std::filesystem::path& archive)
        : enabled_(::isatty(STDERR_FILENO) == 1),
          name_(archive.filename().string()),
          locale_(AppLanguage::current().locale()) {}
    CountLine(const CountLine&) = delete;
    CountLine& operator=(const CountLine&) = delete;
    // Clearing in the destructor removes the count even if an exception ends open before an
    // explicit clear.
    ~CountLine() { clear(); }

    void show(std::int64_t count) {
        if (!enabled_) return;
        const std::string text = name_ + " \xC2\xB7 " +
                                 LocaleNumberFormat::groupedDecimal(count, locale_) +
                                 S::t(" files indexed…", " dosya okundu…");
        // The line is rewritten from its start and cleared first, so a shorter text leaves no tail
        // of the longer one before it.
        std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void clear() {
        // Because of shown_, clear does nothing when nothing is on screen, so the explicit call
        // and the destructor's call never clear twice.
        if (!shown_) return;
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::string name_;
    std::string locale_;
};

}  // namespace

void ArchiveOpening::reportError(std::string_view message) {
    // Each line of the message on a line of its own, the first after the program's name,
    // the others indented under it; control characters (a translation or an archive's
    // name may hold terminal escapes) are shown as escapes, never sent to the terminal.
    std::string text = "kelvane-cli: ";
    bool lineStarted = false;
    std::size_t start = 0;
    // Each newline ends a segment; segments empty after trimming are skipped. For "a\n\n b\n", "a"
    // follows the prefix and "b" goes on an indented second line. The loop ends once start passes
    // the end of the message.
    while (start <= message.size()) {
        // find returns npos when no newline is left; min clamps that to the message's end.
        const std::size_t end = std::min(message.find('\n', start), message.size());
        const std::string_view line = UnicodeText::trimmedWhitespace(message.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (lineStarted) text += "\n  ";
        ListingOutput::appendPrintable(text, line);
        lineStarted = true;
    }
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

std::variant<OpenedArchive, ExitCode> ArchiveOpening::open(
    const std::filesystem::path& archive, const std::optional<std::string>& password,
    std::string_view passwordOption, std::string_view damageHint) {
    std::error_code error;
    // With an error code passed, a path that cannot be checked is reported as not found rather
    // than throwing.
    if (!std::filesystem::exists(archive, error)) {
        reportError(S::t("Archive file not found.", "Arşiv dosyası bulunamadı.") + " (" +
                    archive.string() + ")");
        return ExitCode::failed;
    }

    auto token = std::make_shared<ProcessCancellationToken>();
    // Ctrl-C now cancels through this token. On both return paths the watcher is released before
    // returning.
    InterruptWatcher::watch(token);
    CountLine countLine(archive);
    std::chrono::steady_clock::duration indexDuration{};
    ListingOptions options;
    options.onIndexBuilt = [&indexDuration](std::chrono::steady_clock::duration took) {
        indexDuration = took;
    };
    try {
        ArchiveListing listing = ListingDispatch::listArchive(
            archive, password, token, [&countLine](std::int64_t count) { countLine.show(count); },
            options);
        countLine.clear();
        InterruptWatcher::watch(nullptr);
        // The listing can finish even though an interrupt arrived; it is then reported as
        // cancelled instead of being returned.
        if (InterruptWatcher::wasInterrupted()) {
            return EngineOperation::reportFailure(ArchiveEngineError::cancelled());
        }
        return OpenedArchive{std::move(listing), indexDuration};
    } catch (const ArchiveEngineError& failure) {
        countLine.clear();
        InterruptWatcher::watch(nullptr);
        const ExitCode status = EngineOperation::reportFailure(failure, passwordOption);
        // The damage hint is given only when one was passed, the failure is processFailed, and the
        // diagnosis of its payload says damaged. It always follows the main report.
        if (!damageHint.empty() && failure.kind() == ArchiveEngineError::Case::processFailed &&
            ArchiveFailureDiagnosis::saysDamaged(failure.payload())) {
            reportError(damageHint);
        }
        return status;
    }
}

ExitCode ArchiveOpening::damageStatus(const ArchiveListing& listing) {
    if (!listing.info().isDamaged) return ExitCode::success;
    // An empty damage report falls back to the generic damaged text for the archive's URL.
    reportError(listing.info().damageReport.empty()
                    ? ArchiveFailureDiagnosis::damagedText(listing.info().url, {})
                    : listing.info().damageReport);
    reportError(S::t("Only part of the archive could be read; the listing may be incomplete.",
                     "Arşivin yalnızca bir kısmı okunabildi; liste eksik olabilir."));
    // A damaged listing gives the failed status even when its entries were printed.
    return ExitCode::failed;
}

const ArchiveEntry* ArchiveOpening::entryNamed(const ArchiveListing& listing,
                                               const std::string& id) {
    // A null result means the id is not in the tree; callers must check it before use.
    const ArchiveEntry* entry = listing.tree()->entry(id);
    if (entry == nullptr) {
        reportError(S::t("No such entry in the archive: ", "Arşivde böyle bir öğe yok: ") + id);
    }
    return entry;
}

}  // namespace kelvane::cli
