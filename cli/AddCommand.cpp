/*
 * Implements the add command. Every operand is turned into an absolute path, and every source must
 * exist before any work starts. The source list, the archive and an optional password then go to
 * the engine's addFiles inside EngineOperation::run, which supplies the cancellation token and the
 * progress handler. addCommand builds the command record once and returns it on every call.
 */
#include "AddCommand.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "localization/S.hpp"

namespace kelvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::array<CommandLineOption, 2> kOptions{{
    {"password", "P", "Password of the archive; new entries are encrypted with it."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Adds each SOURCE (a file or a folder, stored under its own name) to ARCHIVE, which\n"
    "keeps its format. Only ZIP, 7Z and TAR archives can be changed; .DS_Store and\n"
    "__MACOSX are left out.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    // The command needs the archive plus at least one source, so fewer than two operands is a
    // usage error, not a failed operation.
    if (operands.size() < 2) throw UsageError("add needs ARCHIVE and at least one SOURCE");
    const fs::path archive = CreateOptionsParsing::absolutePath(operands.front());
    std::vector<fs::path> items;
    // The archive itself is looked for by the engine once it holds the archive's lock:
    // another Kelvane process replacing it with a changed copy may have it away for a moment.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        const fs::path path = CreateOptionsParsing::absolutePath(operands[i]);
        std::error_code error;
        // symlink_status looks at a link itself, so a symbolic link whose target is gone still
        // counts as present. An error reading the status leaves a status that exists rejects, so
        // that path is reported as not found.
        if (!fs::exists(fs::symlink_status(path, error))) {
            ArchiveOpening::reportError(S::t("File not found: ", "Dosya bulunamadı: ") +
                                        operands[i]);
            // The first missing source stops the command before the engine is called, so nothing
            // is added.
            return ExitCode::failed;
        }
        items.push_back(path);
    }
    const auto password = arguments.value("password");
    return EngineOperation::run(0, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                       const ProgressHandler& onProgress) {
        ArchiveEngineService().addFiles(items, archive, password, token, onProgress);
    });
}

}  // namespace

const CliCommand& addCommand() {
    // A function-local static: it is built on the first call, and every later call returns the
    // same object.
    static const CliCommand command{"add",
                                    "Add files and folders to a ZIP, 7Z or TAR archive.",
                                    "[--password P] ARCHIVE SOURCE...",
                                    kDescription,
                                    kOptions,
                                    run};
    return command;
}

}  // namespace kelvane::cli
