// libFuzzer entry point for the unarchiver's JSON listing as Kelvane reads it, and the folder
// tree built from its entries: any document must give a listing or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/LsarJsonListingReader.hpp"
#include "index/ArchiveTreeBuilder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto contents = kelvane::LsarJsonListingReader::read(json, "ZIP");
    if (!contents) return 0;
    if (static_cast<std::int64_t>(contents->entries.size()) < contents->fileCount) __builtin_trap();
    const auto index = kelvane::ArchiveTreeBuilder::build(contents->entries);
    if (!index) __builtin_trap();
    return 0;
}
