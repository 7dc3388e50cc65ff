// libFuzzer entry point for 7-Zip's technical listing ("l -slt") as Kelvane reads it, of an
// archive and of a tar stream: the streaming parser, the tar stream's facts beside it, and
// the folder tree built from the entries. Any text must give entries or none, never a
// crash, an overrun, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/StreamingSevenZipSLTParser.hpp"
#include "engine/TarStreamFactsCollector.hpp"
#include "index/ArchiveTreeBuilder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kelvane::StreamingSevenZipSLTParser parser("ZIP", [](std::int64_t) {}, "stream");
    kelvane::TarStreamFactsCollector facts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        parser.consumeLine(line);
        if (parser.inEntries()) facts.consumeLine(line);
        start = end + 1;
    }
    parser.flushCurrent();
    facts.finish();
    const auto entries = parser.takeEntries();
    if (static_cast<std::int64_t>(entries.size()) < parser.fileCount()) __builtin_trap();
    const auto index = kelvane::ArchiveTreeBuilder::build(entries);
    if (!index) __builtin_trap();
    return 0;
}
