// libFuzzer entry point for translation packs: any file under a pack's name, plain JSON or
// LZFSE-compressed (by its first byte here), must give translations or none, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "localization/AppLanguage.hpp"
#include "localization/AppStringCatalog.hpp"

namespace {

const std::filesystem::path& packFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = std::filesystem::temp_directory_path() /
                                           ("kelvane-pack-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool compressed = size > 0 && (data[0] & 1U) != 0;
    std::filesystem::remove(packFolder() / "de.json");
    std::filesystem::remove(packFolder() / "de.json.lzfse");
    {
        std::ofstream pack(packFolder() / (compressed ? "de.json.lzfse" : "de.json"),
                           std::ios::binary);
        pack.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kelvane::AppStringCatalog catalog({packFolder()});
    (void)catalog.resolve("Archive file not found.", "Arşiv dosyası bulunamadı.",
                          kelvane::AppLanguage::de);
    (void)catalog.pluralForms("%d files", kelvane::AppLanguage::de);
    return 0;
}
