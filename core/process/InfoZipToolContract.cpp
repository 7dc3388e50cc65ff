/*
 * Builds the argument lists for the zip tool and checks whether a comment can be passed to it.
 * Every list starts with the quiet switch. Item and entry names go through `nameArgument`, so none
 * is read as a switch. The password goes before the archive, and the items follow it.
 */
#include "process/InfoZipToolContract.hpp"

#include <algorithm>

namespace kelvane::InfoZipToolContract {

std::string nameArgument(std::string_view name) {
    std::string text(name);
    // For example, "-x" becomes "./-x", while "a/-x" and an empty name stay as they are.
    if (text.starts_with('-')) text.insert(0, "./");
    return text;
}

std::vector<std::string> storeArguments(const std::filesystem::path& archive,
                                        const std::vector<std::string>& items, bool stored,
                                        std::string_view password) {
    std::vector<std::string> arguments{std::string(kQuietSwitch), std::string(kNoWildcardsSwitch)};
    if (stored) arguments.emplace_back(kStoreSwitch);
    // An empty password adds no "-P" at all, so the archive is written without encryption.
    if (!password.empty()) {
        arguments.emplace_back("-P");
        arguments.emplace_back(password);
    }
    arguments.push_back(archive.string());
    for (const std::string& item : items) arguments.push_back(nameArgument(item));
    return arguments;
}

std::vector<std::string> deleteArguments(const std::filesystem::path& archive,
                                         const std::vector<std::string>& names) {
    std::vector<std::string> arguments{std::string(kQuietSwitch), std::string(kNoWildcardsSwitch),
                                       std::string(kDeleteSwitch), archive.string()};
    for (const std::string& name : names) arguments.push_back(nameArgument(name));
    return arguments;
}

std::vector<std::string> commentArguments(const std::filesystem::path& archive) {
    return {std::string(kQuietSwitch), std::string(kCommentSwitch), archive.string()};
}

bool canWriteComment(std::string_view comment) {
    while (!comment.empty()) {
        // Lines are split as PATH entries are. A final line without a newline is still checked,
        // and an empty comment is accepted.
        const std::size_t end = std::min(comment.find('\n'), comment.size());
        std::string_view line = comment.substr(0, end);
        // A trailing carriage return is dropped, so ".\r" in "a\r\n.\r\nb" still counts as a lone
        // "." and the comment is refused.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line == ".") return false;
        comment.remove_prefix(std::min(end + 1, comment.size()));
    }
    return true;
}

}  // namespace kelvane::InfoZipToolContract
