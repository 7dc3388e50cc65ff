/*
 * Implements the hash subcommand, which prints the SHA-256, MD5 and byte count of one file entry.
 * run opens the archive, resolves the single ENTRY-ID and rejects folders. It answers a symbolic
 * link with its target alone. For any other entry, one EngineOperation run extracts the entry into
 * a ScratchFolder through CacheExtractor and feeds the copy to ChecksumService. Each of the two
 * steps gets half of the progress range, and the scratch folder is deleted when the lambda ends.
 */
#include "HashCommand.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <system_error>
#include <variant>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/ChecksumService.hpp"
#include "platform/AppFolders.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 3> kOptions{{
    kNameEncodingOption,
    kArchivePasswordOption,
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Extracts the file entry ENTRY-ID (its id as 'kelvane-cli list' shows it) into a private\n"
    "temporary folder, reads it once through both digests and prints three lines:\n"
    "\"SHA-256 <hex>\", \"MD5 <hex>\" and \"Bytes <count>\". The temporary copy is removed\n"
    "afterwards. A hard link gives its file's digests; a symbolic link prints the one line\n"
    "\"Link <target>\" instead. While standard error is a terminal, a progress line covers both steps.";

// The private folder the entry is extracted into, removed with its contents at the end.
class ScratchFolder final {
public:
    // The folder is created under the system temp directory with a "kelvane-hash-" prefix as soon
    // as the object is built.
    ScratchFolder()
        : path_(AppFolders::createPrivateFolder(std::filesystem::temp_directory_path(),
                                                "kelvane-hash-")) {}
    // Removal errors are ignored so that cleanup never throws from the destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is disabled so only one object owns, and later removes, the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    // Exactly one ENTRY-ID is accepted, since the command prints a single file's digests.
    if (operands.size() != 2) throw UsageError("hash needs ARCHIVE and one ENTRY-ID");
    const auto password = arguments.value("password");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands.front()), password, ArchiveOpening::nameEncodingOf(arguments));
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;

    const ArchiveEntry* entry = ArchiveOpening::entryNamed(listing, operands[1]);
    if (entry == nullptr) return ExitCode::failed;
    // Folders have no content to hash, so naming one is a usage error rather than a failure.
    if (entry->isDirectory()) throw UsageError("'" + operands[1] + "' is a folder, not a file");
    // A symbolic link has no content of its own: where it points is the answer.
    if (entry->isSymbolicLink()) {
        const std::string text =
            "Link    " + std::string(entry->linkTarget().value_or(std::string_view())) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A failed flush means the output may not have reached its destination, so the command
        // fails.
        return std::fflush(stdout) == 0 ? ExitCode::success : ExitCode::failed;
    }

    FileChecksumReport report;
    const ExitCode status = EngineOperation::run(
        // Both steps go over the entry's bytes once.
        2 * entry->uncompressedSize(), [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                           const ProgressHandler& onProgress) {
            // Made inside the lambda, so the extracted copy is removed when the lambda returns or
            // throws, after the checksum is done.
            const ScratchFolder scratch;
            const std::filesystem::path file = CacheExtractor::extractSingleFileToCache(
                listing, *entry, password, scratch.path(), token,
                [&onProgress](const ProgressReport& step) {
                    // Extraction fills the first half of the bar, so 40% extracted shows as 0.2.
                    notifyProgress(onProgress, 0.5 * step.fraction, step.detail);
                });
            report = ChecksumService::compute(file, [&onProgress,
                                                     entry](const ProgressReport& step) {
                // Hashing fills the second half, so 40% hashed shows as 0.7, and the entry's name
                // is shown as the current item.
                notifyProgress(onProgress, 0.5 + 0.5 * step.fraction, std::string(entry->name()));
            });
        });
    if (status != ExitCode::success) return status;
    // The labels are padded to eight characters, so the values line up in one column.
    const std::string text = "SHA-256 " + report.sha256 + "\nMD5     " + report.md5 + "\nBytes   " +
                             std::to_string(report.byteCount) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitCode::success : ExitCode::failed;
}

}  // namespace

const CliCommand& hashCommand() {
    static const CliCommand command{"hash",
                                    "Print the SHA-256, MD5 and size of one file in an archive.",
                                    "[--password P] ARCHIVE ENTRY-ID",
                                    kDescription,
                                    kOptions,
                                    run};
    return command;
}

}  // namespace kelvane::cli
