/*
 * Builds the argument lists passed to the 7-Zip command-line tool for listing, testing, creating,
 * adding, deleting, renaming, storing, compressing, uncompressing and extracting. Small helpers
 * each produce one switch or one path argument. The command builders join them in a fixed order:
 * the command letter first, then progress, console-encoding and exact-name switches, then optional
 * switches, then the archive path, then the sources or an "@" list file. Nothing here touches the
 * file system, and list files are only referred to by their path.
 */
#include "process/SevenZipToolContract.hpp"

namespace kelvane::SevenZipToolContract {

std::string pathArgument(const std::filesystem::path& path) {
    std::string text = path.string();
    // Only the first character is checked, so "-v.zip" becomes "./-v.zip" and "@names" becomes
    // "./@names". An absolute path begins with "/" and passes through unchanged.
    if (text.starts_with('-') || text.starts_with('@')) text.insert(0, "./");
    return text;
}

std::string passwordSwitch(const std::optional<std::string>& password) {
    // The password is joined to "-p" in one argument, so a password that itself starts with "-" is
    // not read as a separate switch.
    return "-p" + password.value_or(std::string());
}

std::optional<std::string> passwordSwitchIfNotEmpty(std::string_view password) {
    // Callers test the optional and append the switch only when it has a value, so an empty
    // password adds no argument at all.
    if (password.empty()) return std::nullopt;
    return "-p" + std::string(password);
}

std::string outputFolderSwitch(const std::filesystem::path& folder) {
    return "-o" + folder.string();
}

std::string_view overwriteSwitch(ExtractOverwriteMode mode) {
    switch (mode) {
        case ExtractOverwriteMode::overwrite:
            return "-aoa";
        case ExtractOverwriteMode::skipExisting:
            return "-aos";
        case ExtractOverwriteMode::autoRename:
            return "-aou";
    }
    // This is reached only for a value outside the enumerators above, and it falls back to
    // overwriting.
    return "-aoa";
}

std::optional<std::string_view> typeSwitch(ArchiveCreateFormat format) {
    switch (format) {
        case ArchiveCreateFormat::zip:
            return "-tzip";
        case ArchiveCreateFormat::sevenZ:
            return "-t7z";
        case ArchiveCreateFormat::tar:
            return "-ttar";
        case ArchiveCreateFormat::tarGz:
        case ArchiveCreateFormat::tarXz:
            // The compressed tar formats get no type switch, and createArguments also reads this
            // empty result to mean that no volume switch may be added.
            return std::nullopt;
    }
    return std::nullopt;
}

std::string levelSwitch(CompressionLevel level) {
    // The raw level is written in decimal, so a raw value of 5 gives "-mx=5".
    return "-mx=" + std::to_string(level.rawValue());
}

std::optional<std::string_view> volumeSwitch(VolumeSplitPreset preset) {
    // The preset alone decides the flag; an empty result means that no volume switch is added.
    return preset.sevenZipFlag();
}

std::string exclusionSwitch(std::string_view pattern) {
    // The pattern is appended unchanged, so ".DS_Store" gives "-xr!.DS_Store" and "._*" gives
    // "-xr!._*".
    return "-xr!" + std::string(pattern);
}

// Unlike createArguments and addArguments, this keeps the wildcard pattern, so all three
// exclusions come back whatever the exact-name setting.
std::vector<std::string> macJunkExclusions() {
    std::vector<std::string> switches;
    for (const std::string_view pattern : kMacJunkPatterns) {
        switches.push_back(exclusionSwitch(pattern));
    }
    return switches;
}

std::string listFileArgument(const std::filesystem::path& listFile) {
    return "@" + listFile.string();
}

namespace {

// The vector is taken by value and returned, so callers can pass a braced list and get it back
// with the extra switches appended.
std::vector<std::string> withExtraSwitches(std::vector<std::string> arguments,
                                           const std::vector<std::string>& extraSwitches) {
    arguments.insert(arguments.end(), extraSwitches.begin(), extraSwitches.end());
    return arguments;
}

// Each lead byte sets the sequence length, and every following byte must match 10xxxxxx. For
// example, C3 A9 has a lead byte in C2..DF, so the length is 2, and A9 & C0 = 80 passes. A lone
// byte from 80 to C1, or a sequence cut short by the end of the text, returns false.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
        } else if (c >= 0xE0) {
            length = 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0x80) {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0U) != 0x80U) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// The scan stops at the first name that is not UTF-8, so one such name is enough to switch the
// charset for the whole list. An empty list adds no switch.
std::vector<std::string> listCharsetSwitches(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!isUtf8(name)) return {"-scsWIN"};
    }
    return {};
}

std::vector<std::string> listArguments(const std::filesystem::path& archive,
                                       const std::optional<std::string>& password,
                                       const std::vector<std::string>& extraSwitches) {
    // Extra switches go after the password and before the archive, because the archive path must
    // be the last argument.
    std::vector<std::string> arguments =
        withExtraSwitches({std::string(kListCommand), std::string(kTechnicalListingSwitch),
                           std::string(kUtf8ConsoleSwitch), std::string(kExactNamesSwitch),
                           passwordSwitch(password)},
                          extraSwitches);
    arguments.push_back(pathArgument(archive));
    return arguments;
}

std::vector<std::string> testArguments(const std::filesystem::path& archive,
                                       const std::optional<std::string>& password,
                                       const std::vector<std::string>& extraSwitches) {
    std::vector<std::string> arguments =
        withExtraSwitches({std::string(kTestCommand), std::string(kProgressSwitch),
                           std::string(kUtf8ConsoleSwitch), std::string(kExactNamesSwitch),
                           passwordSwitch(password)},
                          extraSwitches);
    arguments.push_back(pathArgument(archive));
    return arguments;
}

bool holdsWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

std::string exclusionListSwitch(const std::filesystem::path& listFile) {
    return "-xr@" + listFile.string();
}

std::string storedPathExclusionSwitch(std::string_view storedPath) {
    return "-x!" + std::string(storedPath);
}

std::vector<std::string> createArguments(const std::filesystem::path& archive,
                                         const std::vector<std::filesystem::path>& sources,
                                         const CreateArchiveOptions& options,
                                         const SevenZipCreationNames& names) {
    std::vector<std::string> arguments{std::string(kAddCommand)};
    // The type switch comes right after the command, and it is left out for the tarGz and tarXz
    // formats.
    if (const auto type = typeSwitch(options.format)) arguments.emplace_back(*type);
    arguments.push_back(levelSwitch(options.compressionLevel));
    arguments.emplace_back(kProgressSwitch);
    arguments.emplace_back(kUtf8ConsoleSwitch);
    if (names.exact) arguments.emplace_back(kExactNamesSwitch);
    if (names.storeLinks) arguments.emplace_back(kStoreLinksSwitch);
    if (options.excludeMacJunk) {
        for (const std::string_view pattern : kMacJunkPatterns) {
            // Under "-spd" a wildcard pattern would only match its literal text, so "._*" is
            // dropped here. A list file of junk names, when one is given, is excluded recursively
            // instead.
            if (names.exact && holdsWildcard(pattern)) continue;
            arguments.push_back(exclusionSwitch(pattern));
        }
        if (names.exact && names.junkNamesListFile) {
            arguments.push_back(exclusionListSwitch(*names.junkNamesListFile));
        }
    }
    // Each stored path gets its own non-recursive "-x!" exclusion, whether or not Mac junk is
    // excluded.
    for (const std::string& storedPath : names.excludedStoredPaths) {
        arguments.push_back(storedPathExclusionSwitch(storedPath));
    }
    // For tar formats the password is ignored entirely. No "-p" switch is written, and no
    // encryption switch either.
    const bool takesPassword =
        options.format == ArchiveCreateFormat::zip || options.format == ArchiveCreateFormat::sevenZ;
    if (takesPassword) {
        if (auto password = passwordSwitchIfNotEmpty(options.password)) {
            arguments.push_back(std::move(*password));
            // The encryption switches follow the password only when a password was added. ZIP
            // always gets AES-256, while 7z gets header encryption only when file names are to be
            // encrypted.
            if (options.format == ArchiveCreateFormat::zip) {
                arguments.emplace_back(kZipAesSwitch);
            } else if (options.encryptFileNames) {
                arguments.emplace_back(kEncryptHeadersSwitch);
            }
        }
    }
    // Volume splitting is offered only for formats that have a type switch, so tarGz and tarXz
    // archives are never split.
    if (typeSwitch(options.format)) {
        if (const auto volume = volumeSwitch(options.volumeSplit)) arguments.emplace_back(*volume);
    }
    // The archive comes first among the paths, and the sources follow it; each path is guarded
    // against being read as a switch.
    arguments.push_back(pathArgument(archive));
    for (const std::filesystem::path& source : sources) arguments.push_back(pathArgument(source));
    return arguments;
}

std::vector<std::string> addArguments(const std::filesystem::path& archive,
                                      const std::vector<std::filesystem::path>& sources,
                                      std::string_view password) {
    std::vector<std::string> arguments{std::string(kAddCommand), std::string(kProgressSwitch),
                                       std::string(kUtf8ConsoleSwitch),
                                       std::string(kExactNamesSwitch)};
    // The resource-fork pattern is not among them, so literal names lose nothing here.
    for (const std::string_view pattern : kMacJunkPatterns) {
        // Because of "-spd" the wildcard pattern could only match literally, so only the two
        // literal names are excluded.
        if (!holdsWildcard(pattern)) arguments.push_back(exclusionSwitch(pattern));
    }
    if (auto passwordArgument = passwordSwitchIfNotEmpty(password)) {
        arguments.push_back(std::move(*passwordArgument));
    }
    arguments.push_back(pathArgument(archive));
    for (const std::filesystem::path& source : sources) arguments.push_back(pathArgument(source));
    return arguments;
}

std::vector<std::string> deleteArguments(const std::filesystem::path& archive,
                                         const std::filesystem::path& listFile,
                                         std::string_view password,
                                         const std::vector<std::string>& extraSwitches) {
    std::vector<std::string> arguments{std::string(kDeleteCommand), std::string(kProgressSwitch),
                                       std::string(kUtf8ConsoleSwitch),
                                       std::string(kExactNamesSwitch)};
    if (auto passwordArgument = passwordSwitchIfNotEmpty(password)) {
        arguments.push_back(std::move(*passwordArgument));
    }
    // Extra switches come after the password and before the archive. The "@" list file is added
    // last, after the archive.
    arguments.insert(arguments.end(), extraSwitches.begin(), extraSwitches.end());
    arguments.push_back(pathArgument(archive));
    arguments.push_back(listFileArgument(listFile));
    return arguments;
}

std::vector<std::string> renameArguments(const std::filesystem::path& archive,
                                         const std::filesystem::path& listFile,
                                         std::string_view password, bool tarMembers) {
    std::vector<std::string> arguments{std::string(kRenameCommand), std::string(kProgressSwitch),
                                       std::string(kUtf8ConsoleSwitch),
                                       std::string(kExactNamesSwitch)};
    // The PAX and time-precision switches apply only when tar members are rewritten. Other formats
    // get neither switch.
    if (tarMembers) {
        arguments.emplace_back(kTarPaxSwitch);
        arguments.emplace_back(kTarTimePrecisionSwitch);
    }
    if (auto passwordArgument = passwordSwitchIfNotEmpty(password)) {
        arguments.push_back(std::move(*passwordArgument));
    }
    arguments.push_back(pathArgument(archive));
    arguments.push_back(listFileArgument(listFile));
    return arguments;
}

std::vector<std::string> storeArguments(const std::filesystem::path& archive,
                                        const std::filesystem::path& listFile,
                                        std::string_view password,
                                        const std::vector<std::string>& methodSwitches,
                                        bool tarMembers) {
    std::vector<std::string> arguments{std::string(kAddCommand), std::string(kProgressSwitch),
                                       std::string(kUtf8ConsoleSwitch),
                                       std::string(kExactNamesSwitch)};
    // The method switches come right after the fixed switches and before the tar and password
    // switches, in the order the caller gave them.
    arguments.insert(arguments.end(), methodSwitches.begin(), methodSwitches.end());
    if (tarMembers) {
        arguments.emplace_back(kTarPaxSwitch);
        arguments.emplace_back(kTarTimePrecisionSwitch);
    }
    if (auto passwordArgument = passwordSwitchIfNotEmpty(password)) {
        arguments.push_back(std::move(*passwordArgument));
    }
    arguments.push_back(pathArgument(archive));
    arguments.push_back(listFileArgument(listFile));
    return arguments;
}

std::vector<std::string> compressArguments(std::string_view type,
                                           const std::filesystem::path& compressed,
                                           const std::filesystem::path& file) {
    // For example, a type of "gzip" gives "-tgzip". No password and no level are passed; the
    // compressed file comes before the file to compress.
    return {std::string(kAddCommand),
            "-t" + std::string(type),
            std::string(kProgressSwitch),
            std::string(kUtf8ConsoleSwitch),
            std::string(kExactNamesSwitch),
            pathArgument(compressed),
            pathArgument(file)};
}

std::vector<std::string> uncompressArguments(const std::filesystem::path& compressed,
                                             const std::filesystem::path& folder) {
    // "e" writes the stream without stored folders, and "-y" answers yes to every query, so the
    // run never waits on its input.
    return {"e",
            std::string(kProgressSwitch),
            std::string(kUtf8ConsoleSwitch),
            std::string(kExactNamesSwitch),
            "-y",
            outputFolderSwitch(folder),
            pathArgument(compressed)};
}

std::string entryExclusionListSwitch(const std::filesystem::path& listFile) {
    // Unlike exclusionListSwitch's "-xr@", this form has no "r", so the entries are not matched at
    // every depth.
    return "-x@" + listFile.string();
}

std::vector<std::string> extractArguments(
    const std::filesystem::path& archive, const std::filesystem::path& destination,
    ExtractOverwriteMode mode, const std::optional<std::string>& password,
    const std::optional<std::filesystem::path>& listFile,
    const std::optional<std::filesystem::path>& exclusionListFile,
    const std::vector<std::string>& extraSwitches) {
    // The password switch is always present, either bare "-p" or joined with a password, so an
    // encrypted archive does not prompt for one.
    std::vector<std::string> arguments{
        std::string(kExtractCommand),      std::string(kProgressSwitch),
        std::string(kNameEachEntrySwitch), std::string(kUtf8ConsoleSwitch),
        outputFolderSwitch(destination),   std::string(overwriteSwitch(mode)),
        passwordSwitch(password),          std::string(kExactNamesSwitch)};
    // The exclusion list goes before the extra switches and the archive, and it is added only when
    // a file is given.
    if (exclusionListFile) arguments.push_back(entryExclusionListSwitch(*exclusionListFile));
    arguments.insert(arguments.end(), extraSwitches.begin(), extraSwitches.end());
    arguments.push_back(pathArgument(archive));
    // Without a list file the whole archive is extracted. With one, the "@" argument after the
    // archive limits the run to the paths it names.
    if (listFile) arguments.push_back(listFileArgument(*listFile));
    return arguments;
}

}  // namespace kelvane::SevenZipToolContract
