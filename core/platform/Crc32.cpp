/*
 * Computes the reflected CRC-32 with a 256-entry table built at compile time, one table lookup per
 * byte. ofFile streams a file through update in 1 MiB reads. text formats the result.
 */
#include "platform/Crc32.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace kelvane {
namespace {

// Each entry is the byte's remainder after eight shift-and-xor steps with the reflected
// polynomial.
constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1U) != 0 ? 0xEDB88320U ^ (value >> 1U) : value >> 1U;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t Crc32::update(std::uint32_t crc, std::string_view bytes) {
    // The result is the complement of the register, so inverting on entry and exit lets calls
    // chain: update(update(0, a), b) equals update(0, ab).
    std::uint32_t value = ~crc;
    for (const char c : bytes) {
        value = kTable[(value ^ static_cast<std::uint8_t>(c)) & 0xFFU] ^ (value >> 8U);
    }
    return ~value;
}

std::optional<std::uint32_t> Crc32::ofFile(const std::filesystem::path& file) {
    // O_NOFOLLOW makes a link at the name fail to open; O_NONBLOCK keeps the open of a named pipe
    // from waiting for a writer.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    std::vector<char> buffer(1 << 20);
    std::uint32_t crc = 0;
    std::optional<std::uint32_t> result;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count == 0) {
            result = crc;
            break;
        }
        // Any read error but an interrupt leaves result empty, so a partly read file gives no CRC.
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        crc = update(crc, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
    ::close(descriptor);
    return result;
}

std::string Crc32::text(std::uint32_t crc) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(crc));
    return {digits, 8};
}

}  // namespace kelvane
