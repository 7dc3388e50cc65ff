// Sources that no archive should hold, or that would hang or fail the tool: a named pipe
// (reading it waits for a writer that never comes), a socket, and links that lead nowhere,
// to themselves or back into a folder that holds them. Every format is written from the
// rest, and the caller hears what was left out.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveCreator.hpp"
#include "engine/CreationSourceScan.hpp"
#include "process/ProcessRunner.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// A listening socket's file at `path`; the descriptor is closed, the file stays.
void makeSocketFile(const fs::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

// The names an independent reader finds in the archive.
std::set<std::string> namesIn(const fs::path& archive) {
    const ProcessResult listing = ProcessRunner::run("/usr/bin/bsdtar", {"-tf", archive.string()});
    EXPECT_EQ(listing.exitCode, 0) << listing.stderrString();
    std::set<std::string> names;
    std::string text = listing.stdoutString();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string name = text.substr(start, end - start);
        while (name.ends_with('/')) name.pop_back();
        if (!name.empty()) names.insert(name);
        start = end + 1;
    }
    return names;
}

class CreationSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_.write("src/a.txt", "a");
        source_.write("src/sub/b.txt", "b");
        ASSERT_EQ(::mkfifo((src() / "pipe").c_str(), 0600), 0);
        makeSocketFile(src() / "sock");
        fs::create_symlink("loop", src() / "loop");
        fs::create_symlink("..", src() / "sub" / "up");
        fs::create_symlink("/nonexistent/kelvane", src() / "dangling");
        fs::create_symlink("a.txt", src() / "alias.txt");
    }

    fs::path src() const { return source_.path() / "src"; }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
};

TEST_F(CreationSourcesTest, EveryFormatIsWrittenWithoutWhatCannotBePacked) {
    for (const ArchiveCreateFormat format : ArchiveCreateFormat::allCases()) {
        CreateArchiveOptions options;
        options.format = format;
        const fs::path destination = out_.path() / ("src." + std::string(format.fileExtension()));
        CreationNotes notes;
        const fs::path written = ArchiveCreator::createArchive(
            {src()}, destination, options, nullptr, {},
            BinaryLocator::SearchFolders::standard(), ArchiveCreator::LinkHandling::followLinks,
            &notes);
        const std::string label(format.rawValue());
        std::set<std::string> names = namesIn(written);
        EXPECT_TRUE(names.contains("src/a.txt")) << label;
        EXPECT_TRUE(names.contains("src/sub/b.txt")) << label;
        EXPECT_TRUE(names.contains("src/alias.txt")) << label;
        EXPECT_FALSE(names.contains("src/pipe")) << label;
        EXPECT_FALSE(names.contains("src/sock")) << label;
        EXPECT_EQ(notes.skippedSpecialFiles,
                  (std::vector<std::string>{(src() / "pipe").string(), (src() / "sock").string()}))
            << label;
        // 7-Zip follows links; the tar tool stores them as links, which is always possible.
        const bool followed =
            format != ArchiveCreateFormat::tarGz && format != ArchiveCreateFormat::tarXz;
        std::vector<std::string> links = notes.skippedLinks;
        std::sort(links.begin(), links.end());
        EXPECT_EQ(links, followed ? (std::vector<std::string>{(src() / "dangling").string(),
                                                              (src() / "loop").string(),
                                                              (src() / "sub" / "up").string()})
                                  : std::vector<std::string>{})
            << label;
        EXPECT_FALSE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.find("up/sub/up") != std::string::npos;
        })) << label;
    }
}

TEST_F(CreationSourcesTest, ASourceThatIsItselfAPipeIsLeftOut) {
    CreateArchiveOptions options;
    options.format = ArchiveCreateFormat::zip;
    CreationNotes notes;
    const fs::path written = ArchiveCreator::createArchive(
        {src() / "pipe", src() / "a.txt"}, out_.path() / "two.zip", options, nullptr, {},
        BinaryLocator::SearchFolders::standard(), ArchiveCreator::LinkHandling::followLinks,
        &notes);
    EXPECT_EQ(namesIn(written), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(notes.skippedSpecialFiles, (std::vector<std::string>{(src() / "pipe").string()}));

    // Nothing but a pipe: nothing to pack.
    const ArchiveEngineError error = testing::engineErrorOf([&] {
        (void)ArchiveCreator::createArchive({src() / "pipe"}, out_.path() / "none.zip", options,
                                            nullptr, {});
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_FALSE(fs::exists(out_.path() / "none.zip"));
}

}  // namespace
}  // namespace kelvane
