// A damaged archive can ask a tool for more memory than it may take: a header claiming a
// dictionary of 1.5 GiB, or headers that make the unarchiver's lister grow without end. The
// tool's allocations fail under the memory limit, and the failure says the archive is
// damaged or too large to read.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>
#include <string>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveTester.hpp"
#include "platform/Crc32.hpp"
#include "process/ToolMemoryLimit.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::engineErrorOf;
using testing::runTool;

std::uint64_t readLittleEndian(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

void writeLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

class MemoryLimitTest : public ::testing::Test {
protected:
    void TearDown() override { ToolMemoryLimit::set(std::nullopt); }

    // A 7z whose one LZMA-packed file claims a dictionary of 1.5 GiB, its header checksums
    // made to match: an archive no tool finds fault with until it allocates.
    fs::path archiveClaimingAHugeDictionary() {
        source_.write("a.bin", testing::incompressibleBytes(100000));
        const fs::path archive = archives_.path() / "huge-dictionary.7z";
        runTool(source_.path(), "7zz",
                {"a", "-t7z", "-m0=LZMA:d=64k", "-mhc=off", archive.string(), "a.bin"});
        std::string bytes = testing::readFile(archive);
        const std::size_t header = 32 + readLittleEndian(bytes, 12, 8);
        const std::size_t headerSize = readLittleEndian(bytes, 20, 8);
        // The LZMA coder (id 03 01 01) with its five property bytes: lc/lp/pb, dictionary.
        const std::size_t coder = bytes.find(std::string("\x03\x01\x01\x05", 4), header);
        EXPECT_NE(coder, std::string::npos);
        writeLittleEndian(bytes, coder + 5, 0x60000000U);
        writeLittleEndian(bytes, 28,
                          Crc32::update(0, std::string_view(bytes).substr(header, headerSize)));
        writeLittleEndian(bytes, 8, Crc32::update(0, std::string_view(bytes).substr(12, 20)));
        return archives_.write(archive.filename(), bytes);
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder archives_;
    testing::TemporaryFolder out_;
};

TEST_F(MemoryLimitTest, AnArchiveAskingForMoreThanTheLimitIsTooLargeToRead) {
    const fs::path archive = archiveClaimingAHugeDictionary();
    ToolMemoryLimit::set(256ULL * 1024 * 1024);
    const ArchiveListing listing = testing::listed(archive);

    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(out_.path(), false),
                                        nullptr, {});
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_NE(error.payload().find("damaged or too large to read: huge-dictionary.7z"),
              std::string::npos)
        << error.payload();
    EXPECT_FALSE(fs::exists(out_.path() / "a.bin"));

    const ArchiveTestResult result = ArchiveTester::testArchive(listing, std::nullopt, nullptr, {});
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.summary.find("too large to read"), std::string::npos) << result.summary;
}

// A damaged 7z of 189 bytes on which the unarchiver's lister grows without end (by most of
// a gigabyte a second): under the limit its allocation fails at once, and the listing says
// the archive is damaged or too large to read. The watchdog only guards the machine should
// the limit not hold.
TEST_F(MemoryLimitTest, AListerThatGrowsWithoutEndStopsAtTheLimit) {
    ToolMemoryLimit::set(256ULL * 1024 * 1024);
    const fs::path archive =
        fs::path(KELVANE_FIXTURES_DIR) / "corpus/7z/test_read_format_7zip_entries_oom.7z";
    const auto token = std::make_shared<ProcessCancellationToken>();
    std::promise<void> finished;
    std::thread watchdog([token, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) token->cancel();
    });
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveEngineService().listArchive(archive, std::nullopt, token, {});
    });
    finished.set_value();
    watchdog.join();
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << error.payload();
    EXPECT_NE(error.payload().find("damaged or too large to read: " +
                                   archive.filename().string()),
              std::string::npos)
        << error.payload();
}

}  // namespace
}  // namespace kelvane
