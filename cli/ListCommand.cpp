/*
 * Implements the list command, which opens one archive and writes its entries to standard output,
 * either as aligned text lines or as one JSON document. A JSON line of statistics can follow. run
 * checks the operand count and hands the path, password and name encoding to ArchiveOpening::open.
 * It returns that exit code at once when opening fails. Printing goes through ListingOutput. The
 * exit status is failed when the final flush fails, and otherwise whatever damageStatus reports
 * for the listing, so a partly read archive is still printed before its status is returned.
 */
#include "ListCommand.hpp"

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "JsonWriter.hpp"
#include "ListingOutput.hpp"
#include "UsageError.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 6> kOptions{{
    kNameEncodingOption,
    kArchivePasswordOption,
    {"json", "", "Print one JSON document {\"info\": {...}, \"entries\": [...]}."},
    {"stats", "", "Then print one JSON line of counts, timings and peak memory."},
    {"quiet", "", "Print no listing (with --stats: the statistics alone)."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Lists every entry of ARCHIVE in the order the archiver reports them, one line each:\n"
    "kind (D folder, F file, L symbolic link, H hard link, * encrypted), size, packed size,\n"
    "local modification time and path, a link's target after \" -> \". Names not stored as\n"
    "UTF-8 are decoded from CP437, or from the character set their bytes show with\n"
    "confidence, or from the one --name-encoding names. While a large archive is read, a\n"
    "running count shows on a terminal. An archive that could be read only in part is\n"
    "listed as far as it was read, then reported as damaged (exit status 1).\n"
    "\n"
    "With --json the keys are the field names of the archive facts and the entries (an\n"
    "entry's \"kind\" is file, folder, symbolicLink or hardLink, its \"linkTarget\" the\n"
    "link's target or null); dates are ISO 8601 in UTC or null. --stats adds {\"entries\", \"files\", \"folders\",\n"
    "\"loadDurationMs\", \"indexMs\", \"peakRssKiB\"} on a line of its own.";

// Peak resident set size of this process as getrusage reports it, or 0 when the call fails, so
// --stats still prints a number.
std::int64_t peakResidentKiB() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss;  // KiB on Linux
}

void printText(const ArchiveListing& listing) {
    std::string buffer;
    // Reserved at 128 KiB so the buffer rarely has to grow before it is flushed at 64 KiB.
    buffer.reserve(1 << 17);
    // The archive's comment comes first, each of its lines marked, so no line of it can pass
    // for an entry.
    if (const std::string comment = ListingOutput::printableText(listing.info().comment);
        !comment.empty()) {
        // Each line of the cleaned comment gets its own '# ' prefix. printableText drops a
        // trailing line feed, so 'a\r\nb\n' becomes '# a' and '# b'.
        std::size_t start = 0;
        while (start <= comment.size()) {
            const std::size_t end = std::min(comment.find('\n', start), comment.size());
            buffer += "# ";
            buffer.append(comment, start, end - start);
            buffer.push_back('\n');
            start = end + 1;
        }
    }
    for (const ArchiveEntry& entry : listing.entries()) {
        ListingOutput::appendEntryLine(buffer, entry);
        // Entries are written out in chunks once 64 KiB have gathered, so the buffer stays bounded
        // however many entries there are.
        if (buffer.size() >= (1 << 16)) {
            std::fwrite(buffer.data(), 1, buffer.size(), stdout);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
}

void printJson(const ArchiveListing& listing) {
    JsonWriter writer(stdout);
    writer.beginObject();
    writer.key("info");
    ListingOutput::writeInfo(writer, listing.info());
    writer.key("entries");
    writer.beginArray();
    for (const ArchiveEntry& entry : listing.entries()) ListingOutput::writeEntry(writer, entry);
    writer.endArray();
    writer.endObject();
    writer.endLine();
}

void printStats(const OpenedArchive& opened) {
    const ArchiveListing& listing = opened.listing;
    // Converted to fractional milliseconds and rounded below, so 12.6 ms prints as 13.
    const std::chrono::duration<double, std::milli> indexTime = opened.indexDuration;
    JsonWriter writer(stdout);
    writer.beginObject();
    writer.key("entries");
    // The number of listed entries, printed next to the file and folder counts that the archive
    // facts hold.
    writer.number(static_cast<std::int64_t>(listing.entries().size()));
    writer.key("files");
    writer.number(listing.info().fileCount);
    writer.key("folders");
    writer.number(listing.info().folderCount);
    writer.key("loadDurationMs");
    writer.number(listing.info().loadDurationMs);
    writer.key("indexMs");
    writer.number(std::llround(indexTime.count()));
    writer.key("peakRssKiB");
    writer.number(peakResidentKiB());
    writer.endObject();
    writer.endLine();
}

ExitCode run(const ParsedCommandLine& arguments) {
    // A wrong operand count is thrown as a UsageError rather than returned, unlike the opening
    // failures below.
    if (arguments.operands().size() != 1) throw UsageError("list needs exactly one ARCHIVE");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(arguments.operands().front()),
                             arguments.value("password"), ArchiveOpening::nameEncodingOf(arguments));
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const OpenedArchive& archive = std::get<OpenedArchive>(opened);

    // --quiet suppresses only the listing, so with --stats the statistics line is all that is
    // printed.
    if (!arguments.flag("quiet")) {
        if (arguments.flag("json")) {
            printJson(archive.listing);
        } else {
            printText(archive.listing);
        }
    }
    if (arguments.flag("stats")) printStats(archive);
    // A failed flush means output may be lost, and it takes precedence over the damage status.
    if (std::fflush(stdout) != 0) return ExitCode::failed;
    return ArchiveOpening::damageStatus(archive.listing);
}

}  // namespace

const CliCommand& listCommand() {
    // Built once on the first call and returned by reference, so every caller gets the same
    // command object.
    static const CliCommand command{"list",
                                    "List every entry of an archive.",
                                    "[--password P] [--name-encoding NAME] [--json] [--stats [--quiet]] ARCHIVE",
                                    kDescription,
                                    kOptions,
                                    run};
    return command;
}

}  // namespace kelvane::cli
