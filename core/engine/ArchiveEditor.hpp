// Changes to single entries of an archive, the way people change a folder: renaming an entry
// or a folder, making a new folder, putting a changed file back at its place, adding files
// into a folder, and the archive's comment. Each change is checked against the listing first
// (a name already taken, a name that is not one, a format that cannot take the change) and
// then written by the tool that keeps everything else as it was; an archive that has to be
// rewritten is written beside itself and moved over the original only when complete, so a
// failure leaves it exactly as it was.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ProgressHandler.hpp"
#include "model/ArchiveEditSupport.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class ArchiveEditor final {
public:
    ArchiveEditor() = delete;

    using Token = std::shared_ptr<ProcessCancellationToken>;

    // Lower-case extensions of documents that are ZIP archives underneath.
    [[nodiscard]] static bool isZipDocumentName(const std::filesystem::path& archive);

    // What the archive of `listing` takes, by its name, its format and its facts.
    [[nodiscard]] static ArchiveEditSupport supportFor(const ArchiveListing& listing);

    // The entry's path once renamed to `newName` in the folder it is in.
    [[nodiscard]] static std::string pathAfterRename(const ArchiveEntry& entry,
                                                     std::string_view newName);

    // Throws processFailed with the reason when `name` cannot name an entry (empty, "." or
    // "..", holding "/", "\" or a control character).
    static void checkName(std::string_view name);

    // Throws processFailed when `path` is taken by an entry or a folder of the listing.
    static void checkFree(const ArchiveListing& listing, std::string_view path);

    // Renames the entry (a folder with everything below it) to `newPath`. Refuses a path
    // that is taken, a folder moved into itself, and, in a tar, an entry that a hard link
    // joins to another (the tool would cut the link).
    static void rename(const ArchiveListing& listing, const ArchiveEntry& entry,
                       std::string_view newPath, const std::optional<std::string>& password,
                       const Token& cancellation, const ProgressHandler& onProgress,
                       const BinaryLocator::SearchFolders& searchFolders =
                           BinaryLocator::SearchFolders::standard());

    // Adds an empty folder at `folderPath` (folders above it that the archive does not list
    // stay implicit).
    static void createFolder(const ArchiveListing& listing, std::string_view folderPath,
                             const std::optional<std::string>& password,
                             const Token& cancellation, const ProgressHandler& onProgress,
                             const BinaryLocator::SearchFolders& searchFolders =
                                 BinaryLocator::SearchFolders::standard());

    // Writes the file at `replacement` over the entry, at its path, the way the entry was
    // stored (its compression method and its encryption, with `password`).
    static void updateEntry(const ArchiveListing& listing, const ArchiveEntry& entry,
                            const std::filesystem::path& replacement,
                            const std::optional<std::string>& password,
                            const Token& cancellation, const ProgressHandler& onProgress,
                            const BinaryLocator::SearchFolders& searchFolders =
                                BinaryLocator::SearchFolders::standard());

    // Adds files and folders into the folder `folderPath` (the root when empty); an item whose
    // name is taken there is refused before anything is written.
    static void addInto(const ArchiveListing& listing, const std::vector<std::filesystem::path>& items,
                        std::string_view folderPath, const std::optional<std::string>& password,
                        const Token& cancellation, const ProgressHandler& onProgress,
                        const BinaryLocator::SearchFolders& searchFolders =
                            BinaryLocator::SearchFolders::standard());

    // Info-ZIP's add and delete for documents built on ZIP, which keep the entries' order.
    static void addToZipDocument(const std::vector<std::filesystem::path>& items,
                                 const std::filesystem::path& archive,
                                 const std::optional<std::string>& password,
                                 const Token& cancellation,
                                 const BinaryLocator::SearchFolders& searchFolders =
                                     BinaryLocator::SearchFolders::standard());
    static void deleteFromZipDocument(const std::vector<std::string>& names,
                                      const std::filesystem::path& archive,
                                      const Token& cancellation,
                                      const BinaryLocator::SearchFolders& searchFolders =
                                          BinaryLocator::SearchFolders::standard());

    // Sets the ZIP archive's comment (an empty one removes it).
    static void setComment(const ArchiveListing& listing, std::string_view comment,
                           const Token& cancellation,
                           const BinaryLocator::SearchFolders& searchFolders =
                               BinaryLocator::SearchFolders::standard());
};

}  // namespace kelvane
