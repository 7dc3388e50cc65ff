// Lists the archive a command names, the way every archive command starts: the file must
// exist, Ctrl-C cancels, a running count shows on a terminal, and failures become one
// line on standard error and the matching exit status.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "CommandLineOption.hpp"
#include "ExitCode.hpp"
#include "ParsedCommandLine.hpp"
#include "model/ArchiveListing.hpp"
#include "model/NameEncoding.hpp"

namespace kelvane::cli {

// "--password" of the commands that open an existing archive.
inline constexpr CommandLineOption kArchivePasswordOption{"password", "P",
                                                          "Password of an encrypted archive."};
// "--name-encoding" of the commands that open an existing archive.
inline constexpr CommandLineOption kNameEncodingOption{
    "name-encoding", "NAME",
    "Character set of names not stored as UTF-8 (cp437, cp850, cp852, cp866, windows-1250,\n"
    "                      windows-1251, windows-1252, koi8-r, shift_jis, gbk, big5, euc-kr);\n"
    "                      detected when not given."};

struct OpenedArchive {
    ArchiveListing listing;
    // How long building the directory index took.
    std::chrono::steady_clock::duration indexDuration{};
};

class ArchiveOpening final {
public:
    ArchiveOpening() = delete;

    // The listing, or the exit status after the failure has been reported. A password
    // problem names `passwordOption`, the option that gives the password; an archive found
    // damaged or truncated is followed by `damageHint`, when given. `nameEncoding`: the set
    // names that are not UTF-8 are decoded from; none to detect it.
    [[nodiscard]] static std::variant<OpenedArchive, ExitCode> open(
        const std::filesystem::path& archive, const std::optional<std::string>& password,
        std::string_view passwordOption = "--password", std::string_view damageHint = {},
        std::optional<NameEncoding> nameEncoding = std::nullopt);
    [[nodiscard]] static std::variant<OpenedArchive, ExitCode> open(
        const std::filesystem::path& archive, const std::optional<std::string>& password,
        std::optional<NameEncoding> nameEncoding) {
        return open(archive, password, "--password", {}, nameEncoding);
    }

    // The set "--name-encoding" names; none without the option. Throws UsageError for a
    // name it does not know.
    [[nodiscard]] static std::optional<NameEncoding> nameEncodingOf(
        const ParsedCommandLine& arguments);

    // The entry whose id is `id`, or null after "No such entry" has been reported.
    [[nodiscard]] static const ArchiveEntry* entryNamed(const ArchiveListing& listing,
                                                        const std::string& id);

    // For a listing that holds only part of a damaged archive: reports what is wrong and
    // returns the failed status; success otherwise. Said after the listing is printed.
    [[nodiscard]] static ExitCode damageStatus(const ArchiveListing& listing);

    // Reports `message` on standard error: "kelvane-cli: " and its first line, each further
    // line indented below it; control characters escaped.
    static void reportError(std::string_view message);
};

}  // namespace kelvane::cli
