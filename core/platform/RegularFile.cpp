/*
 * Reads a file whole through a raw descriptor, after fstat on that same descriptor shows a regular
 * file. Anything else gives none.
 */
#include "platform/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvane::RegularFile {

std::optional<std::string> readWhole(const std::filesystem::path& path) {
    // Opening a named pipe for reading waits for a writer, unless asked not to.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info {};
    // Checking the opened descriptor rather than the path means the file read is the one checked.
    // st_size only sizes the reservation, since the file may still grow or shrink.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string data;
        data.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count == 0) {
                bytes = std::move(data);
                break;
            }
            if (count < 0) {
                if (errno == EINTR) continue;
                // A read error drops what was read, so a partial file is never returned.
                break;
            }
            data.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(descriptor);
    return bytes;
}

}  // namespace kelvane::RegularFile
