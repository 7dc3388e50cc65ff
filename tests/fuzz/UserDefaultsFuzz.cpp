// libFuzzer entry point for the user-defaults store: whatever its file holds must read as
// settings or as none, never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/UserDefaults.hpp"

namespace {

const std::filesystem::path& storeFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("kelvane-defaults-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder / "defaults.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(storeFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const kelvane::UserDefaults defaults(storeFile());
    (void)defaults.string("com.tessaloom.preferredLanguage");
    (void)defaults.stringArray("com.tessaloom.kelvane.recentArchives");
    return 0;
}
