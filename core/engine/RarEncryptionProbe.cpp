/*
 * Copies the start of a RAR archive into a new private temporary folder, runs the unarchiver's
 * listing on that cut-off copy, and records what it read: how many entries, whether it is solid,
 * and the raw paths of encrypted entries. A missing tool, a folder that cannot be made, or a
 * failed copy returns an empty Finding. The folder is removed on every way out, including when the
 * run throws.
 */
#include "engine/RarEncryptionProbe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/LsarJsonListingReader.hpp"
#include "platform/AppFolders.hpp"
#include "process/UnarchiverToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// The first `length` bytes of `from` written to `to`; false when either fails.
bool copyHead(const fs::path& from, const fs::path& to, std::int64_t length) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL makes the open fail if the copy already exists, so the head must go into a folder
    // nothing else has written to.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // length is archiveOffset + kHeadBytes: a plain archive at offset 0 gets a 65536-byte buffer.
    // An archive shorter than that stops at end of file, and only the bytes read are written.
    std::vector<char> buffer(static_cast<std::size_t>(length));
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::read(in, buffer.data() + filled, buffer.size() - filled);
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    bool written = true;
    std::size_t done = 0;
    while (done < filled) {
        const ssize_t count = ::write(out, buffer.data() + done, filled - done);
        if (count <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    ::close(in);
    // The output's close is checked as well, since a write error can first show up there.
    return ::close(out) == 0 && written;
}

}  // namespace

RarEncryptionProbe::Finding RarEncryptionProbe::probe(
    const fs::path& archive, std::int64_t archiveOffset,
    const std::shared_ptr<ProcessCancellationToken>& cancellation, const ListingOptions& options) {
    Finding finding;
    const auto lsar = BinaryLocator::lsarURL(options.searchFolders);
    if (!lsar) return finding;
    fs::path folder;
    try {
        // A fresh folder for each probe keeps the copy's name, taken from the archive's, from
        // meeting an earlier file.
        folder = AppFolders::createPrivateFolder(fs::temp_directory_path(), "kelvane-probe-");
    } catch (const std::exception&) {
        return finding;
    }
    const fs::path head = folder / archive.filename();
    try {
        if (copyHead(archive, head, archiveOffset + kHeadBytes)) {
            // The head ends in the middle of the archive, so the tool fails at its end after
            // printing what it read.
            const ProcessResult result = ArchiverRun::run(
                {*lsar, UnarchiverToolContract::listArguments(head, std::nullopt), {}, {}, true},
                cancellation);
            // Output the reader cannot parse leaves the finding empty.
            if (const auto contents = LsarJsonListingReader::read(result.stdoutBytes, "RAR")) {
                finding.entriesRead = static_cast<std::int64_t>(contents->entries.size());
                finding.isSolid = contents->isSolid;
                for (const ArchiveEntry& entry : contents->entries) {
                    if (entry.isEncrypted()) finding.encryptedNames.emplace(entry.rawPath());
                }
            }
        }
    } catch (...) {
        std::error_code ignored;
        // The copy is removed before the exception, such as a cancellation, goes on to the caller.
        fs::remove_all(folder, ignored);
        throw;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return finding;
}

}  // namespace kelvane
