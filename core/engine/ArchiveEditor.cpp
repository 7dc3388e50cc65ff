/*
 * Changes existing archives in place by one of three routes that supportFor chooses. ZIP-based
 * documents go through Info-ZIP's zip. Archives 7-Zip can write are changed by 7-Zip directly.
 * Compressed tars have their inner tar unpacked beside the archive, changed by 7-Zip, compressed
 * again into a staged file and moved over the original. Each public operation first runs
 * supportFor and requireRoute and checks new names against the listing. It then builds a private
 * WorkFolder in which new or replaced items appear as symbolic links under their stored names, and
 * runs the tool with that folder as its working directory. Tool failures become ArchiveEngineError
 * through ArchiverRun::expectSuccess.
 */
#include "engine/ArchiveEditor.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/SevenZipListFile.hpp"
#include "engine/StagedArchiveOutput.hpp"
#include "engine/ToolCancellation.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/S.hpp"
#include "platform/UnicodeText.hpp"
#include "platform/Uuid.hpp"
#include "process/InfoZipToolContract.hpp"
#include "process/ProcessPipeline.hpp"
#include "process/ProcessRunner.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using Route = ArchiveEditSupport::Route;

// isZipDocumentName matches these extensions without the dot and in any case; a match counts only
// when the listing also reports a ZIP format.
constexpr std::array<std::string_view, 17> kZipDocumentExtensions{
    "jar", "apk", "whl",  "epub", "odt", "ods", "odp", "odg", "docx",
    "xlsx", "pptx", "xpi", "cbz", "ipa", "aar", "war", "ear"};

struct CompressedTarForm {
    std::string_view suffix;
    // 7-Zip's name of the single-stream format.
    std::string_view type;
};
// The first suffix that matches wins, and its type is what compressArguments receives.
constexpr std::array<CompressedTarForm, 7> kCompressedTarForms{{{".tar.gz", "gzip"},
                                                                {".tgz", "gzip"},
                                                                {".tar.bz2", "bzip2"},
                                                                {".tbz2", "bzip2"},
                                                                {".tbz", "bzip2"},
                                                                {".tar.xz", "xz"},
                                                                {".txz", "xz"}}};

std::string lowerName(const fs::path& archive) {
    return UnicodeText::lowercased(archive.filename().string());
}

std::optional<CompressedTarForm> compressedTarForm(const fs::path& archive) {
    const std::string name = lowerName(archive);
    for (const CompressedTarForm& form : kCompressedTarForms) {
        // The name must be longer than the suffix, so a file called just ".tgz" does not count and
        // the tar stem is never empty.
        if (name.size() > form.suffix.size() && name.ends_with(form.suffix)) return form;
    }
    return std::nullopt;
}

bool isTarName(const fs::path& archive) {
    return UnicodeText::lowercased(archive.extension().string()) == ".tar";
}

bool isZipFormat(const ArchiveListing& listing) {
    // Any format name containing "ZIP", in any case, counts as ZIP.
    return UnicodeText::uppercased(listing.info().formatName).find("ZIP") != std::string::npos;
}

[[noreturn]] void refuse(std::string message) {
    throw ArchiveEngineError::processFailed(std::move(message));
}

std::string inQuotes(std::string_view text) {
    // Wraps names in typographic double quotes for the messages.
    return "\u201C" + std::string(text) + "\u201D";
}

// The pattern with "%1" (and "%2") replaced by the texts.
std::string filledIn(std::string pattern, std::string_view first, std::string_view second = {}) {
    // Each mark is replaced at its first occurrence only. Example: filledIn("from %1 to %2", "a",
    // "b") gives "from a to b".
    for (const auto& [mark, text] : {std::pair{std::string_view("%1"), first},
                                     std::pair{std::string_view("%2"), second}}) {
        if (const std::size_t at = pattern.find(mark); at != std::string::npos) {
            pattern.replace(at, mark.size(), text);
        }
    }
    return pattern;
}

// A private folder in the temporary folder for one change, removed with everything in it.
class WorkFolder final {
public:
    // owner_all with replace leaves no access for group or others to what the tools read here.
    WorkFolder() : path_(fs::temp_directory_path() / ("KelvaneEdit-" + Uuid::randomText())) {
        fs::create_directories(path_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    }
    // Beside `archive`, on its file system, for a work copy that will be moved over it.
    explicit WorkFolder(const fs::path& archive)
        : path_(archive.parent_path() / (".kelvane-" + Uuid::randomText() + ".partial.d")) {
        // create_directory suffices because the archive's folder already exists. The random name
        // keeps parallel edits apart.
        fs::create_directory(path_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    [[nodiscard]] const fs::path& path() const { return path_; }

    // Makes `relative` name `source` below the folder: a link the tools follow, so the item is
    // stored under that name without being copied.
    void link(std::string_view relative, const fs::path& source) const {
        // A relative name may hold "/", so its parent folders are created first.
        const fs::path at = path_ / fs::path(std::string(relative));
        fs::create_directories(at.parent_path());
        // The target is made absolute because a symbolic link is resolved from its own folder; a
        // relative source would point at the wrong place.
        fs::create_symlink(fs::absolute(source), at);
    }
    void folder(std::string_view relative) const {
        fs::create_directories(path_ / fs::path(std::string(relative)));
    }

private:
    fs::path path_;
};

ArchiverRun::FailureRules sevenZipRules(std::string operation, bool hadPassword,
                                        const fs::path& archive) {
    ArchiverRun::FailureRules rules{ArchiverRun::Tool::sevenZip, std::move(operation)};
    // These phrases in the tool's error output mark a password failure.
    rules.passwordPhrases = {"wrong password", "can not open encrypted archive",
                             "cannot open encrypted archive"};
    rules.hadPassword = hadPassword;
    rules.archive = archive;
    return rules;
}

void runSevenZip(const fs::path& tool, std::vector<std::string> arguments,
                 const std::optional<fs::path>& workingDirectory, std::string operation,
                 const std::optional<std::string>& password, const fs::path& archive,
                 const ArchiveEditor::Token& cancellation, const ProgressHandler& onProgress) {
    const ProcessResult result =
        ArchiverRun::run({tool, std::move(arguments), workingDirectory}, cancellation,
                         ArchiverRun::sevenZipPercentages(), onProgress);
    // A password counts as given only when it is not empty.
    ArchiverRun::expectSuccess(
        result, sevenZipRules(std::move(operation), password && !password->empty(), archive));
}

fs::path locateZip(const BinaryLocator::SearchFolders& folders) {
    const auto found = BinaryLocator::locate(InfoZipToolContract::kToolName, folders);
    if (!found) throw ArchiveEngineError::binaryNotFound(std::string(InfoZipToolContract::kToolName));
    return *found;
}

void runZip(const fs::path& tool, std::vector<std::string> arguments,
            const std::optional<fs::path>& workingDirectory, std::string operation,
            const ArchiveEditor::Token& cancellation) {
    const ProcessResult result =
        ArchiverRun::run({tool, std::move(arguments), workingDirectory}, cancellation);
    // Rules without password phrases: Info-ZIP failures are reported by their error output alone.
    ArchiverRun::FailureRules rules{ArchiverRun::Tool::unar, std::move(operation), {}, false};
    ArchiverRun::expectSuccess(result, rules);
}

// The entries of a tar that a hard link joins: each link's own name and the name it points to.
std::vector<std::pair<std::string, std::string>> hardLinks(const fs::path& tool, const fs::path& tar,
                                                           const ArchiveEditor::Token& cancellation) {
    std::vector<std::pair<std::string, std::string>> links;
    std::string path;
    // Reads 7-Zip's detailed listing line by line. Each "Path = " line sets the current entry, and
    // a later "Hard Link = " line pairs that entry with its target; 7 and 12 are the prefix
    // lengths. Example: "Path = a/b" followed by "Hard Link = c" yields the pair ("a/b", "c").
    const StreamResult result = ToolCancellation::reported([&] {
        return ProcessRunner::streamStdoutLines(
            tool, SevenZipToolContract::listArguments(tar, std::nullopt), cancellation,
            [&](std::string_view line) {
                if (line.starts_with("Path = ")) {
                    path = ArchiveEntry::normalizePath(line.substr(7));
                } else if (line.starts_with("Hard Link = ") && line.size() > 12) {
                    links.emplace_back(path, ArchiveEntry::normalizePath(line.substr(12)));
                }
            });
    });
    // A failed listing is judged by its exit code and error tail alone.
    if (result.exitCode != 0) {
        ArchiverRun::expectSuccess({result.exitCode, {}, result.stderrTail},
                                   sevenZipRules("7zz list", false, tar));
    }
    return links;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
    // Example: isAtOrBelow("docs/a", "docs") is true, while isAtOrBelow("docsx", "docs") is false
    // because the next character is not "/".
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

void refuseCutHardLinks(const fs::path& tool, const fs::path& tar, std::string_view renamed,
                        const ArchiveEditor::Token& cancellation) {
    for (const auto& [link, target] : hardLinks(tool, tar, cancellation)) {
        // Taken as a whole, the condition holds whenever the link or its target is at or below the
        // renamed path. Any hard link that touches the renamed item or folder therefore refuses
        // the rename.
        if (isAtOrBelow(link, renamed) != isAtOrBelow(target, renamed) ||
            isAtOrBelow(link, renamed)) {
            refuse(filledIn(S::t("This rename would cut the hard link from %1 to %2.",
                                 "Bu ad değişikliği %1 ile %2 arasındaki sabit bağı koparırdı."),
                            inQuotes(link), inQuotes(target)));
        }
    }
}

// The 7-Zip switches that write a new ZIP entry the way `entry` was stored.
std::vector<std::string> zipMethodSwitches(const ArchiveEntry& entry) {
    std::vector<std::string> switches;
    // Matches by substring and the first match wins, which is why "Deflate64" is tried before
    // "Deflate". "Store" becomes 7-Zip's "Copy". Example: a method of "AES-256 Deflate" gives
    // -mm=Deflate and then -mem=AES256.
    const std::string method(entry.method().value_or(std::string_view()));
    for (const auto& [word, name] : std::array<std::pair<std::string_view, std::string_view>, 6>{
             {{"Deflate64", "Deflate64"},
              {"Deflate", "Deflate"},
              {"Store", "Copy"},
              {"BZip2", "BZip2"},
              {"LZMA", "LZMA"},
              {"PPMd", "PPMd"}}}) {
        if (method.find(word) != std::string::npos) {
            switches.push_back("-mm=" + std::string(name));
            break;
        }
    }
    // Encryption is matched independently of the method; an unencrypted entry gets no -mem switch.
    for (const auto& [word, name] : std::array<std::pair<std::string_view, std::string_view>, 4>{
             {{"AES-256", "AES256"},
              {"AES-192", "AES192"},
              {"AES-128", "AES128"},
              {"ZipCrypto", "ZipCrypto"}}}) {
        if (method.find(word) != std::string::npos) {
            switches.push_back("-mem=" + std::string(name));
            break;
        }
    }
    return switches;
}

bool isStored(const ArchiveEntry& entry) {
    return entry.method().value_or(std::string_view()).find("Store") != std::string_view::npos;
}

// The ZIP document's entries must be written with traditional encryption or none: Info-ZIP
// writes no other.
void refuseStrongEncryption(const ArchiveListing& listing) {
    // Checks every entry in the listing, not just the one being changed. Unencrypted entries pass;
    // an encrypted entry whose method lacks "ZipCrypto" refuses the whole change.
    for (const ArchiveEntry& entry : listing.entries()) {
        const std::string_view method = entry.method().value_or(std::string_view());
        if (entry.isEncrypted() && method.find("ZipCrypto") == std::string_view::npos) {
            refuse(S::t("Entries of this document are encrypted with AES, which Kelvane cannot "
                        "write into it without changing the order of its entries.",
                        "Bu belgenin öğeleri AES ile şifreli; Kelvane öğelerin sırasını "
                        "değiştirmeden buna yazamaz."));
        }
    }
}

// A compressed tar changed as a tar: unpacked into a work folder beside it, changed by
// `change`, packed again into a staged file and moved over the archive.
template <class Change>
void changeCompressedTar(const fs::path& sevenZip, const fs::path& archive,
                         const CompressedTarForm& form, const ArchiveEditor::Token& cancellation,
                         const ProgressHandler& onProgress, Change&& change) {
    // The work folder sits beside the archive and is removed when this function ends, after the
    // commit as well as after a failure.
    const WorkFolder work(archive);
    const fs::path unpacked = work.path() / "unpacked";
    fs::create_directory(unpacked);
    // No password and no progress are passed; the fixed progress points below stand in for this
    // step.
    runSevenZip(sevenZip, SevenZipToolContract::uncompressArguments(archive, unpacked),
                std::nullopt, "7zz extract", std::nullopt, archive, cancellation, {});
    std::vector<fs::path> streams;
    // This iterator throws if the unpacked folder cannot be read.
    for (const fs::directory_entry& item : fs::directory_iterator(unpacked)) {
        streams.push_back(item.path());
    }
    // Exactly one regular file must come out. Several streams, a folder or a link are all refused.
    if (streams.size() != 1 || !fs::is_regular_file(fs::symlink_status(streams.front()))) {
        refuse(S::t("The compressed archive does not hold one tar archive.",
                    "Sıkıştırılmış arşiv tek bir tar arşivi içermiyor."));
    }
    // Named after the archive, as the compressed stream's header will name it.
    std::string stem = archive.filename().string();
    // The suffix was matched case-insensitively, so the original case of the stem is kept.
    // Example: "Data.TGZ" with suffix ".tgz" becomes "Data" + ".tar", giving "Data.tar".
    stem = stem.substr(0, stem.size() - form.suffix.size()) + ".tar";
    const fs::path tar = work.path() / stem;
    fs::rename(streams.front(), tar);
    // The inner steps report no progress, so fixed points of 0.3 and 0.6 mark unpacking and
    // changing.
    notifyProgress(onProgress, 0.3);

    change(tar);
    notifyProgress(onProgress, 0.6);

    StagedArchiveOutput output(fs::absolute(archive));
    runSevenZip(sevenZip, SevenZipToolContract::compressArguments(form.type, output.stagingPath(), tar),
                std::nullopt, "7zz compress", std::nullopt, archive, cancellation, {});
    // Keeps the archive's own permissions on the file that replaces it.
    std::error_code ignored;
    // Copying the permissions is best-effort; an error is ignored and the commit still happens.
    fs::permissions(output.stagingPath(), fs::status(archive).permissions(),
                    fs::perm_options::replace, ignored);
    (void)output.commitSingleFile();
}

ArchiveEditSupport readOnly(std::string reason) {
    ArchiveEditSupport support;
    support.readOnlyReason = std::move(reason);
    return support;
}

void requireRoute(const ArchiveEditSupport& support, bool allowed) {
    // An archive with no route is refused with its read-only reason. A route that lacks the
    // asked-for operation gives unsupportedModification.
    if (support.route == Route::none) refuse(support.readOnlyReason);
    if (!allowed) throw ArchiveEngineError::unsupportedModification();
}

std::string joined(std::string_view folder, std::string_view name) {
    // An empty folder stands for the archive's root.
    if (folder.empty()) return std::string(name);
    return std::string(folder) + "/" + std::string(name);
}

}  // namespace

bool ArchiveEditor::isZipDocumentName(const fs::path& archive) {
    std::string extension = UnicodeText::lowercased(archive.extension().string());
    if (extension.starts_with('.')) extension.erase(0, 1);
    return std::find(kZipDocumentExtensions.begin(), kZipDocumentExtensions.end(), extension) !=
           kZipDocumentExtensions.end();
}

ArchiveEditSupport ArchiveEditor::supportFor(const ArchiveListing& listing) {
    const ArchiveInfo& info = listing.info();
    // Split archives are refused before any route is considered.
    if (info.isMultiVolume) {
        return readOnly(S::t("Archives split into volumes cannot be changed.",
                             "Parçalara bölünmüş arşivler değiştirilemez."));
    }
    ArchiveEditSupport support;
    // ZIP documents are checked before the 7-Zip route, so a ".docx" that 7-Zip could also write
    // goes through Info-ZIP. An extension alone is not enough: the format must be ZIP too.
    if (isZipDocumentName(info.url) && isZipFormat(listing)) {
        support.route = Route::zipDocument;
        support.canRename = support.canCreateFolder = support.canUpdateEntry = true;
        support.canAddAndDelete = support.canEditComment = true;
        return support;
    }
    // Only ZIP archives on this route can have their comment edited.
    if (info.isModifiable && ArchiveEngineService().isWritableArchive(info.url)) {
        support.route = Route::sevenZip;
        support.canRename = support.canCreateFolder = support.canUpdateEntry = true;
        support.canAddAndDelete = true;
        support.canEditComment = isZipFormat(listing);
        return support;
    }
    // Compressed tars allow renaming, new folders and updates, but not adding, deleting or
    // comments.
    if (compressedTarForm(info.url)) {
        support.route = Route::compressedTar;
        support.canRename = support.canCreateFolder = support.canUpdateEntry = true;
        return support;
    }
    return readOnly(S::t("Kelvane can change ZIP, 7Z and TAR archives, compressed tars and "
                         "documents built on ZIP; this archive is read-only.",
                         "Kelvane ZIP, 7Z ve TAR arşivlerini, sıkıştırılmış tar arşivlerini ve "
                         "ZIP tabanlı belgeleri değiştirebilir; bu arşiv salt okunurdur."));
}

std::string ArchiveEditor::pathAfterRename(const ArchiveEntry& entry, std::string_view newName) {
    return joined(entry.parentPath(), newName);
}

void ArchiveEditor::checkName(std::string_view name) {
    // Bytes below 0x20 and 0x7F count as control characters. Bytes of 0x80 and above pass, so
    // UTF-8 names are accepted.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (name.empty() || name == "." || name == ".." || control ||
        name.find_first_of("/\\") != std::string_view::npos) {
        refuse(S::t("A name cannot be empty, “.” or “..”, or hold “/”, “\\” or control "
                    "characters.",
                    "Ad boş, “.” ya da “..” olamaz; “/”, “\\” veya denetim karakteri "
                    "içeremez."));
    }
}

void ArchiveEditor::checkFree(const ArchiveListing& listing, std::string_view path) {
    const bool taken = listing.tree() && (listing.tree()->entry(path) != nullptr ||
                                          listing.tree()->hasFolder(path));
    if (taken) {
        const std::string_view name = path.substr(path.rfind('/') + 1);
        refuse(filledIn(S::t("An entry named %1 already exists here.",
                             "Burada %1 adlı bir öğe zaten var."),
                        inQuotes(name)));
    }
}

void ArchiveEditor::rename(const ArchiveListing& listing, const ArchiveEntry& entry,
                           std::string_view newPath, const std::optional<std::string>& password,
                           const Token& cancellation, const ProgressHandler& onProgress,
                           const BinaryLocator::SearchFolders& searchFolders) {
    const ArchiveEditSupport support = supportFor(listing);
    requireRoute(support, support.canRename);
    // A backslash would be read as a separator by some tools and not by others.
    if (newPath.find('\\') != std::string_view::npos) checkName(newPath);
    const std::string target = ArchiveEntry::normalizePath(newPath);
    std::string_view rest = target;
    // Each "/"-separated part is checked on its own. Example: "docs/new/a.txt" checks "docs",
    // "new" and "a.txt".
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        checkName(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // A path that normalizes to nothing is refused through checkName.
    if (target.empty()) checkName(target);
    // Renaming to the same path runs no tool.
    if (target == entry.id()) return;
    // Moving a folder to a path at or below itself is refused.
    if (isAtOrBelow(target, entry.id())) {
        refuse(S::t("A folder cannot be moved into itself.", "Bir klasör kendi içine taşınamaz."));
    }
    checkFree(listing, target);

    const fs::path archive = listing.info().url;
    const fs::path sevenZip = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);
    // The list file holds the old name followed by the new one, as a single pair for 7-Zip.
    const SevenZipListFile pairs("kelvane-rn-", {std::string(entry.id()), target});
    const std::string typed = password.value_or(std::string());
    const auto renameIn = [&](const fs::path& file, bool tar) {
        // For a tar, hard links are checked before the tool changes anything.
        if (tar) refuseCutHardLinks(sevenZip, file, entry.id(), cancellation);
        runSevenZip(sevenZip, SevenZipToolContract::renameArguments(file, pairs.path(), typed, tar),
                    std::nullopt, "7zz rename", password, archive, cancellation,
                    tar && support.route == Route::compressedTar ? ProgressHandler() : onProgress);
    };
    if (support.route == Route::compressedTar) {
        changeCompressedTar(sevenZip, archive, *compressedTarForm(archive), cancellation,
                            onProgress, [&](const fs::path& tar) { renameIn(tar, true); });
    } else {
        renameIn(archive, isTarName(archive));
    }
    notifyProgress(onProgress, 1.0);
}

void ArchiveEditor::createFolder(const ArchiveListing& listing, std::string_view folderPath,
                                 const std::optional<std::string>& password,
                                 const Token& cancellation, const ProgressHandler& onProgress,
                                 const BinaryLocator::SearchFolders& searchFolders) {
    const ArchiveEditSupport support = supportFor(listing);
    requireRoute(support, support.canCreateFolder);
    if (folderPath.find('\\') != std::string_view::npos) checkName(folderPath);
    const std::string path = ArchiveEntry::normalizePath(folderPath);
    std::string_view rest = path;
    if (path.empty()) checkName(path);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        checkName(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    checkFree(listing, path);
    const fs::path archive = fs::absolute(listing.info().url);
    const WorkFolder work;
    // The folder is made empty inside the work folder, so the tool stores it as a folder entry.
    work.folder(path);

    if (support.route == Route::zipDocument) {
        runZip(locateZip(searchFolders),
               InfoZipToolContract::storeArguments(archive, {path + "/"}, true, {}), work.path(),
               "zip add", cancellation);
        notifyProgress(onProgress, 1.0);
        return;
    }
    const fs::path sevenZip = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);
    const SevenZipListFile items("kelvane-new-", {path});
    const auto storeIn = [&](const fs::path& file, bool tar) {
        // Folder creation passes no progress handler; only the final 1.0 is reported.
        runSevenZip(sevenZip,
                    SevenZipToolContract::storeArguments(file, items.path(),
                                                         password.value_or(std::string()), {}, tar),
                    work.path(), "7zz add", password, archive, cancellation, {});
    };
    if (support.route == Route::compressedTar) {
        changeCompressedTar(sevenZip, archive, *compressedTarForm(archive), cancellation,
                            onProgress, [&](const fs::path& tar) { storeIn(tar, true); });
    } else {
        storeIn(archive, isTarName(archive));
    }
    notifyProgress(onProgress, 1.0);
}

void ArchiveEditor::updateEntry(const ArchiveListing& listing, const ArchiveEntry& entry,
                                const fs::path& replacement,
                                const std::optional<std::string>& password,
                                const Token& cancellation, const ProgressHandler& onProgress,
                                const BinaryLocator::SearchFolders& searchFolders) {
    const ArchiveEditSupport support = supportFor(listing);
    requireRoute(support, support.canUpdateEntry);
    if (entry.isDirectory()) {
        refuse(S::t("Only files can be updated.", "Yalnızca dosyalar güncellenebilir."));
    }
    std::error_code error;
    // is_regular_file follows links. A missing file, or an error, counts as gone and is refused.
    if (!fs::is_regular_file(replacement, error)) {
        refuse(filledIn(S::t("The changed file is gone: %1", "Değişen dosya artık yok: %1"),
                        replacement.string()));
    }
    const fs::path archive = fs::absolute(listing.info().url);
    const WorkFolder work;
    const std::string path(entry.id());
    // The link carries the entry's full path, so the tool stores the replacement under that same
    // name.
    work.link(path, replacement);

    if (support.route == Route::zipDocument) {
        // Only an encrypted entry triggers the encryption check, and the check looks at every
        // entry in the document.
        if (entry.isEncrypted()) refuseStrongEncryption(listing);
        runZip(locateZip(searchFolders),
               InfoZipToolContract::storeArguments(archive, {path}, isStored(entry),
                                                   entry.isEncrypted() ? password.value_or("") : ""),
               work.path(), "zip update", cancellation);
        notifyProgress(onProgress, 1.0);
        return;
    }
    const fs::path sevenZip = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);
    const SevenZipListFile items("kelvane-upd-", {path});
    // Method switches are used only for ZIP, so the entry is rewritten with its former compression
    // and encryption.
    const std::vector<std::string> method =
        isZipFormat(listing) ? zipMethodSwitches(entry) : std::vector<std::string>{};
    // An entry stored without encryption stays so, whatever password the tab holds.
    const std::string typed = entry.isEncrypted() ? password.value_or(std::string()) : "";
    const auto storeIn = [&](const fs::path& file, bool tar) {
        runSevenZip(sevenZip, SevenZipToolContract::storeArguments(file, items.path(), typed, method, tar),
                    work.path(), "7zz update", password, archive, cancellation,
                    support.route == Route::compressedTar ? ProgressHandler() : onProgress);
    };
    if (support.route == Route::compressedTar) {
        changeCompressedTar(sevenZip, archive, *compressedTarForm(archive), cancellation,
                            onProgress, [&](const fs::path& tar) { storeIn(tar, true); });
    } else {
        storeIn(archive, isTarName(archive));
    }
    notifyProgress(onProgress, 1.0);
}

void ArchiveEditor::addInto(const ArchiveListing& listing, const std::vector<fs::path>& items,
                            std::string_view folderPath, const std::optional<std::string>& password,
                            const Token& cancellation, const ProgressHandler& onProgress,
                            const BinaryLocator::SearchFolders& searchFolders) {
    const ArchiveEditSupport support = supportFor(listing);
    requireRoute(support, support.canAddAndDelete);
    const std::string folder = ArchiveEntry::normalizePath(folderPath);
    const fs::path archive = fs::absolute(listing.info().url);
    const WorkFolder work;
    std::vector<std::string> names;
    for (const fs::path& item : items) {
        // For a path ending in "/", lexically_normal keeps the separator and the filename is
        // empty, so the parent's name is taken instead. Example: "/home/u/docs/" gives "docs". For
        // "/" both names are empty, and checkName refuses the item.
        std::string name = fs::absolute(item).lexically_normal().filename().string();
        if (name.empty()) name = fs::absolute(item).lexically_normal().parent_path().filename().string();
        checkName(name);
        const std::string stored = joined(folder, name);
        // Each stored name must be free in the listing before its link is made.
        checkFree(listing, stored);
        work.link(stored, item);
        names.push_back(stored);
    }
    // With no items there is nothing to add, and no tool runs.
    if (names.empty()) return;
    if (support.route == Route::zipDocument) {
        refuseStrongEncryption(listing);
        // "-r" makes zip descend into the linked folders.
        std::vector<std::string> arguments{"-r"};
        const auto store = InfoZipToolContract::storeArguments(archive, names, false,
                                                               password.value_or(std::string()));
        arguments.insert(arguments.end(), store.begin(), store.end());
        runZip(locateZip(searchFolders), arguments, work.path(), "zip add", cancellation);
        notifyProgress(onProgress, 1.0);
        return;
    }
    const fs::path sevenZip = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);
    const SevenZipListFile list("kelvane-add-", names);
    // Only the ZIP-document route and the 7-Zip route reach this point, since compressed tars
    // cannot add.
    runSevenZip(sevenZip,
                SevenZipToolContract::storeArguments(archive, list.path(),
                                                     password.value_or(std::string()), {},
                                                     isTarName(archive)),
                work.path(), "7zz add", password, archive, cancellation, onProgress);
    notifyProgress(onProgress, 1.0);
}

void ArchiveEditor::addToZipDocument(const std::vector<fs::path>& items, const fs::path& archive,
                                     const std::optional<std::string>& password,
                                     const Token& cancellation,
                                     const BinaryLocator::SearchFolders& searchFolders) {
    // Unlike addInto, this runs no supportFor or name checks, and an item whose name is empty is
    // skipped rather than refused.
    const WorkFolder work;
    std::vector<std::string> names;
    for (const fs::path& item : items) {
        const std::string name = fs::absolute(item).lexically_normal().filename().string();
        if (name.empty()) continue;
        work.link(name, item);
        names.push_back(name);
    }
    if (names.empty()) return;
    std::vector<std::string> arguments{"-r"};
    const auto store = InfoZipToolContract::storeArguments(fs::absolute(archive), names, false,
                                                           password.value_or(std::string()));
    arguments.insert(arguments.end(), store.begin(), store.end());
    runZip(locateZip(searchFolders), arguments, work.path(), "zip add", cancellation);
}

void ArchiveEditor::deleteFromZipDocument(const std::vector<std::string>& names,
                                          const fs::path& archive, const Token& cancellation,
                                          const BinaryLocator::SearchFolders& searchFolders) {
    // An empty name list runs no tool.
    if (names.empty()) return;
    runZip(locateZip(searchFolders),
           InfoZipToolContract::deleteArguments(fs::absolute(archive), names), std::nullopt,
           "zip delete", cancellation);
}

void ArchiveEditor::setComment(const ArchiveListing& listing, std::string_view comment,
                               const Token& cancellation,
                               const BinaryLocator::SearchFolders& searchFolders) {
    const ArchiveEditSupport support = supportFor(listing);
    requireRoute(support, support.canEditComment);
    if (!InfoZipToolContract::canWriteComment(comment)) {
        refuse(S::t("A comment line cannot hold only a dot.",
                    "Yorumun bir satırı yalnızca nokta olamaz."));
    }
    const fs::path zip = locateZip(searchFolders);
    // cat feeds the comment file into zip's standard input through the pipeline.
    const auto cat = BinaryLocator::locate("cat", searchFolders);
    if (!cat) throw ArchiveEngineError::binaryNotFound("cat");
    const WorkFolder work;
    const fs::path text = work.path() / "comment.txt";
    {
        std::ofstream out(text, std::ios::binary);
        out.write(comment.data(), static_cast<std::streamsize>(comment.size()));
        // The stream is checked after writing and closed at the brace, so the file is complete
        // before cat reads it.
        if (!out) refuse(S::t("The comment could not be written.", "Yorum yazılamadı."));
    }
    // The tool reads the comment on its standard input.
    const PipelineResult result = ToolCancellation::reported([&] {
        return ProcessPipeline::streamStdoutLines(
            {*cat, {text.string()}},
            {zip, InfoZipToolContract::commentArguments(fs::absolute(listing.info().url))},
            cancellation, [](std::string_view) {});
    });
    if (!result.succeeded()) {
        // A failure of zip, the consumer, is reported first; otherwise the failure of cat, the
        // producer, is reported.
        const StreamResult& failed = result.consumer.exitCode != 0 ? result.consumer : result.producer;
        ArchiverRun::FailureRules rules{ArchiverRun::Tool::unar, "zip comment", {}, false};
        ArchiverRun::expectSuccess({failed.exitCode, {}, failed.stderrTail}, rules);
    }
}

}  // namespace kelvane
