/*
 * Implements the diff subcommand, which compares an archive with a second archive or with a
 * folder. run opens FIRST, then decides by what SECOND is on disk. A folder is compared under
 * EngineOperation with a cancellation token; anything else is opened as an archive with its own
 * password and compared between the two listings directly. The ArchiveComparisonResult is printed
 * either as marker lines with a closing count, or as a single JSON object. marker and kindName are
 * the two spellings of a difference kind used by those printers.
 */
#include "DiffCommand.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "JsonWriter.hpp"
#include "ListingOutput.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveComparison.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 4> kOptions{{
    {"password", "P", "Password of the first archive."},
    {"second-password", "P", "Password of the second archive."},
    {"json", "", "Print the differences as JSON."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Compares FIRST, an archive, with SECOND, an archive or a folder, path by path, and\n"
    "prints one line per difference: '+' only SECOND has the path, '-' only FIRST has it,\n"
    "'M' both have it with other sizes, 'C' same size but another CRC, 'T' a file on one\n"
    "side and a folder on the other. Files of the same size whose content cannot be\n"
    "compared (a tar stores no CRC) are counted in the closing line.";

// One character per kind leads each text line. '?' is returned only for a value outside the listed
// kinds.
char marker(ArchiveDifference::Kind kind) {
    switch (kind) {
        case ArchiveDifference::Kind::added:
            return '+';
        case ArchiveDifference::Kind::removed:
            return '-';
        case ArchiveDifference::Kind::changedSize:
            return 'M';
        case ArchiveDifference::Kind::changedContent:
            return 'C';
        case ArchiveDifference::Kind::changedKind:
            return 'T';
    }
    return '?';
}

// Spelling of each kind in the JSON output. The empty string is returned only for a value outside
// the listed kinds.
std::string_view kindName(ArchiveDifference::Kind kind) {
    switch (kind) {
        case ArchiveDifference::Kind::added:
            return "added";
        case ArchiveDifference::Kind::removed:
            return "removed";
        case ArchiveDifference::Kind::changedSize:
            return "changedSize";
        case ArchiveDifference::Kind::changedContent:
            return "changedContent";
        case ArchiveDifference::Kind::changedKind:
            return "changedKind";
    }
    return "";
}

void printText(const ArchiveComparisonResult& result) {
    for (const ArchiveDifference& difference : result.differences) {
        // A line starts with the marker and a space, then the path made printable.
        std::string line(1, marker(difference.kind));
        line += ' ';
        ListingOutput::appendPrintable(line, difference.path);
        // Folders get a trailing '/', except when the kind itself is the file/folder mismatch,
        // where the slash would say only one side.
        if (difference.isFolder && difference.kind != ArchiveDifference::Kind::changedKind) {
            line += '/';
        }
        // Only size changes show both sizes, for example "M docs/a.txt  (120 -> 150 bytes)".
        if (difference.kind == ArchiveDifference::Kind::changedSize) {
            line += "  (" + std::to_string(difference.firstSize) + " -> " +
                    std::to_string(difference.secondSize) + " bytes)";
        }
        std::printf("%s\n", line.c_str());
    }
    // The closing line always prints, so an empty comparison still gives "0 differences, N the
    // same, 0 of the same size not compared".
    std::printf("%zu differences, %lld the same, %zu of the same size not compared\n",
                result.differences.size(), static_cast<long long>(result.sameCount),
                result.sameSizeUnverified.size());
}

void printJson(const ArchiveComparisonResult& result) {
    // The JSON goes to stdout as one object: the differences array, then sameCount, then the
    // unverified paths. Each difference carries both sizes whatever its kind.
    JsonWriter writer(stdout);
    writer.beginObject();
    writer.key("differences");
    writer.beginArray();
    for (const ArchiveDifference& difference : result.differences) {
        writer.beginObject();
        writer.key("path");
        writer.string(difference.path);
        writer.key("kind");
        writer.string(kindName(difference.kind));
        writer.key("isFolder");
        writer.boolean(difference.isFolder);
        writer.key("firstSize");
        writer.number(difference.firstSize);
        writer.key("secondSize");
        writer.number(difference.secondSize);
        writer.endObject();
    }
    writer.endArray();
    writer.key("sameCount");
    writer.number(result.sameCount);
    writer.key("sameSizeUnverified");
    writer.beginArray();
    for (const std::string& path : result.sameSizeUnverified) writer.string(path);
    writer.endArray();
    writer.endObject();
    // Ends the object with a line break so the output closes like the text form does.
    writer.endLine();
}

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    if (operands.size() != 2) throw UsageError("diff needs FIRST and SECOND");
    auto first = ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands[0]),
                                      arguments.value("password"));
    if (const auto* failure = std::get_if<ExitCode>(&first)) return *failure;
    const ArchiveListing& firstListing = std::get<OpenedArchive>(first).listing;
    const std::filesystem::path secondPath = CreateOptionsParsing::absolutePath(operands[1]);

    ArchiveComparisonResult result;
    std::error_code error;
    // A path that cannot be checked is not treated as a folder, and falls through to being opened
    // as an archive.
    if (std::filesystem::is_directory(secondPath, error)) {
        // Walking a folder can take long, so it runs with a cancellation token and is sized 0,
        // since no byte total is known.
        const ExitCode code = EngineOperation::run(
            0, [&](const std::shared_ptr<ProcessCancellationToken>& token, const ProgressHandler&) {
                result = ArchiveComparison::compare(firstListing, secondPath, token);
            });
        // Only a failed or cancelled folder walk returns early. The result printed below is filled
        // only on success.
        if (code != ExitCode::success) return code;
    } else {
        // SECOND has its own password option, and its name is passed so that opening refers to
        // --second-password rather than --password.
        auto second = ArchiveOpening::open(secondPath, arguments.value("second-password"),
                                           "--second-password");
        if (const auto* failure = std::get_if<ExitCode>(&second)) return *failure;
        // Two listings are compared directly, without EngineOperation, since both archives are
        // already open.
        result = ArchiveComparison::compare(firstListing, std::get<OpenedArchive>(second).listing);
    }
    if (arguments.flag("json")) {
        printJson(result);
    } else {
        printText(result);
    }
    // Differences are output, not errors, so the command succeeds whatever it found.
    return ExitCode::success;
}

}  // namespace

const CliCommand& diffCommand() {
    static const CliCommand command{"diff",
                                    "Show what differs between two archives, or an archive and a folder.",
                                    "[--password P] [--second-password P] [--json] FIRST SECOND",
                                    kDescription,
                                    kOptions,
                                    run};
    return command;
}

}  // namespace kelvane::cli
