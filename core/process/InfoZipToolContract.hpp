// What Kelvane relies on of Info-ZIP's `zip`: it changes a ZIP archive in place while keeping
// the order of its entries and the way each one is stored, which documents built on ZIP need
// (an EPUB's or OpenDocument's uncompressed "mimetype" must stay first; 7-Zip sorts the
// entries whenever it writes a ZIP), and it sets the archive's comment, which 7-Zip's
// command line cannot. Pure functions, no I/O.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::InfoZipToolContract {

inline constexpr std::string_view kToolName = "zip";

// Quiet, and names taken literally (no wildcard matching of its own).
inline constexpr std::string_view kQuietSwitch = "-q";
inline constexpr std::string_view kNoWildcardsSwitch = "-nw";
// Stores the items without compressing them.
inline constexpr std::string_view kStoreSwitch = "-0";
inline constexpr std::string_view kDeleteSwitch = "-d";
// Reads the new archive comment from standard input, up to its end or a line holding only ".".
inline constexpr std::string_view kCommentSwitch = "-z";

// A relative name as one argument; one that starts with "-" gets a leading "./", which the tool
// drops again when it names the entry.
[[nodiscard]] std::string nameArgument(std::string_view name);

// "-q", "-nw", "-0" when `stored`, "-P" and the password when not empty (the tool writes
// traditional ZIP encryption only), the archive, then each item named relative to the folder
// the tool runs in: stored under that name, replacing an entry of the same name where it was.
[[nodiscard]] std::vector<std::string> storeArguments(const std::filesystem::path& archive,
                                                      const std::vector<std::string>& items,
                                                      bool stored, std::string_view password);

// "-q", "-nw", "-d", the archive, then the names of the entries to delete.
[[nodiscard]] std::vector<std::string> deleteArguments(const std::filesystem::path& archive,
                                                       const std::vector<std::string>& names);

// "-q", "-z", the archive.
[[nodiscard]] std::vector<std::string> commentArguments(const std::filesystem::path& archive);

// Whether the tool can take the text as a comment: it ends the comment at a line holding
// only ".".
[[nodiscard]] bool canWriteComment(std::string_view comment);

}  // namespace kelvane::InfoZipToolContract
