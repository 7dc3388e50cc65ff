// libFuzzer entry point for what Kelvane reads out of an archiver's messages: the per-entry
// verdicts of an extraction (7-Zip, the unarchiver, bsdtar), and the failure text made of a
// failed run. The first byte picks the tool; the rest is its output, split between its two
// streams at the first NUL byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ArchiverRun.hpp"
#include "engine/ExtractionTranscript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using kelvane::ExtractionTranscript;
    const ExtractionTranscript::Tool tools[] = {ExtractionTranscript::Tool::sevenZip,
                                                ExtractionTranscript::Tool::unarchiver,
                                                ExtractionTranscript::Tool::bsdtar};
    const auto tool = tools[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min(text.find('\0'), text.size());
    const std::string_view out = text.substr(0, split);
    const std::string_view err = text.substr(std::min(split + 1, text.size()));

    ExtractionTranscript transcript(tool, "/dest/folder");
    // In pieces, as a pipe hands them over.
    for (std::size_t at = 0; at < out.size(); at += 7) transcript.consumeStdout(out.substr(at, 7));
    for (std::size_t at = 0; at < err.size(); at += 5) transcript.consumeStderr(err.substr(at, 5));
    transcript.finishRun();
    if (transcript.messages().size() > ExtractionTranscript::kMaxMessages) __builtin_trap();
    if (transcript.flagged().size() > ExtractionTranscript::kMaxFlagged) __builtin_trap();

    const kelvane::ProcessResult result{1, std::string(out), std::string(err), data[0] % 16};
    const kelvane::ArchiverRun::Tool runTools[] = {
        kelvane::ArchiverRun::Tool::sevenZip, kelvane::ArchiverRun::Tool::lsar,
        kelvane::ArchiverRun::Tool::unar, kelvane::ArchiverRun::Tool::bsdtar};
    const kelvane::ArchiverRun::FailureRules rules{
        runTools[data[0] % 4], "7zz extract", {"wrong password", "encrypted"}, true, false,
        "/some/where/archive.zip"};
    (void)kelvane::ArchiverRun::failureOf(result, rules);
    return 0;
}
