/*
 * Builds the argument lists for an unarchiver tool that lists archives as JSON, tests them and
 * extracts them. Password and name-encoding arguments are each optional pairs: a switch followed
 * by its value as a separate argument, and nothing at all when the value is absent or empty.
 * Listing and testing share one helper that appends these pairs and then the archive. Extraction
 * builds its output-folder, overwrite, password and encoding arguments first, then puts the
 * archive after them and the selectors after the archive.
 */
#include "process/UnarchiverToolContract.hpp"

namespace kelvane::UnarchiverToolContract {

std::string pathArgument(const std::filesystem::path& path) {
    std::string text = path.string();
    // Only a leading "-" is guarded; a leading "@" passes through unchanged here.
    if (text.starts_with('-')) text.insert(0, "./");
    return text;
}

std::vector<std::string> passwordArguments(const std::optional<std::string>& password) {
    if (!password || password->empty()) return {};
    // The switch and the password go in as two separate arguments, so an empty or absent password
    // adds nothing.
    return {std::string(kPasswordSwitch), *password};
}

std::string_view overwriteSwitch(ExtractOverwriteMode mode) {
    switch (mode) {
        case ExtractOverwriteMode::overwrite:
            return "-f";
        case ExtractOverwriteMode::skipExisting:
            return "-s";
        case ExtractOverwriteMode::autoRename:
            return "-r";
    }
    // This is reached only for a value outside the enumerators, and it falls back to overwriting.
    return "-f";
}

std::vector<std::string> encodingArguments(const std::optional<std::string>& nameEncoding) {
    if (!nameEncoding || nameEncoding->empty()) return {};
    // For example, "-e" followed by the encoding name as two arguments; an empty name is treated
    // like none.
    return {"-e", *nameEncoding};
}

namespace {

std::vector<std::string> withPasswordAndArchive(std::vector<std::string> arguments,
                                                const std::filesystem::path& archive,
                                                const std::optional<std::string>& password,
                                                const std::optional<std::string>& nameEncoding) {
    for (std::string& argument : passwordArguments(password)) {
        arguments.push_back(std::move(argument));
    }
    for (std::string& argument : encodingArguments(nameEncoding)) {
        arguments.push_back(std::move(argument));
    }
    // The archive is appended last, after the password and encoding arguments.
    arguments.push_back(pathArgument(archive));
    return arguments;
}

}  // namespace

std::vector<std::string> listArguments(const std::filesystem::path& archive,
                                       const std::optional<std::string>& password,
                                       const std::optional<std::string>& nameEncoding) {
    return withPasswordAndArchive({std::string(kJsonSwitch)}, archive, password, nameEncoding);
}

std::vector<std::string> testArguments(const std::filesystem::path& archive,
                                       const std::optional<std::string>& password,
                                       const std::optional<std::string>& nameEncoding) {
    return withPasswordAndArchive({std::string(kTestSwitch)}, archive, password, nameEncoding);
}

std::vector<std::string> extractionBaseArguments(const std::filesystem::path& destination,
                                                 ExtractOverwriteMode mode,
                                                 const std::optional<std::string>& password,
                                                 const std::optional<std::string>& nameEncoding) {
    // The output switch and the destination path are two separate arguments, and the destination
    // is guarded against a leading "-".
    std::vector<std::string> arguments{std::string(kNoEnclosingFolderSwitch),
                                       std::string(kOutputFolderSwitch), pathArgument(destination),
                                       std::string(overwriteSwitch(mode))};
    for (std::string& argument : passwordArguments(password)) {
        arguments.push_back(std::move(argument));
    }
    for (std::string& argument : encodingArguments(nameEncoding)) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<std::string> extractArguments(const std::filesystem::path& archive,
                                          const std::filesystem::path& destination,
                                          ExtractOverwriteMode mode,
                                          const std::optional<std::string>& password,
                                          bool selectorsAreIndexes,
                                          const std::vector<std::string>& selectors,
                                          const std::optional<std::string>& nameEncoding) {
    std::vector<std::string> arguments =
        extractionBaseArguments(destination, mode, password, nameEncoding);
    // The index switch goes before the archive. The selectors are appended unchanged after it and
    // are not passed through pathArgument.
    if (selectorsAreIndexes) arguments.emplace_back(kIndexSelectorsSwitch);
    arguments.push_back(pathArgument(archive));
    arguments.insert(arguments.end(), selectors.begin(), selectors.end());
    return arguments;
}

}  // namespace kelvane::UnarchiverToolContract
