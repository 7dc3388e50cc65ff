/*
 * Writes a temporary pattern file for bsdtar: contentFor builds the bytes, and the constructor
 * writes them in full to a new file. Any failure after the file is created goes through fail,
 * which removes the file before throwing. The destructor removes the file once the tool is done
 * with it.
 */
#include "engine/TarPatternFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Uuid.hpp"
#include "process/TarToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& path, int error) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw fs::filesystem_error("cannot write the name list", path,
                               std::error_code(error, std::generic_category()));
}

}  // namespace

std::string TarPatternFile::contentFor(const std::vector<std::string_view>& names, Use use) {
    std::string content;
    for (const std::string_view name : names) {
        std::string pattern = TarToolContract::literalPattern(name);
        if (use == Use::exclusion) {
            for (char& c : pattern) {
                // For example, "a\nb" becomes the line "a?b", which still matches the real name.
                if (c == '\n' || c == '\r') c = '?';
            }
        }
        content += pattern;
        content.push_back(use == Use::exclusion ? '\n' : '\0');
    }
    return content;
}

TarPatternFile::TarPatternFile(std::string_view prefix, const std::vector<std::string_view>& names,
                               Use use)
    : path_(fs::temp_directory_path() / (std::string(prefix) + Uuid::randomText() + ".lst")) {
    const std::string content = contentFor(names, use);
    // O_EXCL refuses a file that already exists, so the list is never written into a file placed
    // there beforehand.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        // The open failed, so no file was created and there is nothing to remove.
        throw fs::filesystem_error("cannot write the name list", path_,
                                   std::error_code(error, std::generic_category()));
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        // A write broken by a signal is retried; a short write just continues from where it
        // stopped.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A write that returns 0 would loop forever, so it is treated as EIO.
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            fail(path_, error);
        }
        written += static_cast<std::size_t>(count);
    }
    // A failed close may mean the data never reached the file, so the file is removed here too.
    if (::close(fd) != 0) fail(path_, errno);
}

TarPatternFile::~TarPatternFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
}

}  // namespace kelvane
