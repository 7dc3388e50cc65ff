// Symbolic links as the archive stores them, on every route that writes them: ZIP (Info-ZIP
// "zip -y"), 7z (7-Zip "-snl"), plain tar (GNU tar) and a disc image (xorriso). Links whose
// target stays in the tree, ".." included, and absolute targets come out exactly; a link
// leading out is made but never written through; listings say what each entry is.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "FormatsTestSupport.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/CacheExtractor.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::engineErrorOf;
using testing::extractWithEngine;
using testing::findEntry;
using testing::listed;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

// A Debian-like payload: in-tree links up and across folders, an absolute one, one to a
// folder, one leading out of the tree.
void writePayload(const TemporaryFolder& work) {
    work.write("src/usr/lib/libfoo.so.1.2", "library");
    work.write("src/usr/share/doc/foo/README", "readme");
    work.write("src/etc/placeholder", "");
    const fs::path root = work.path() / "src";
    fs::create_symlink("libfoo.so.1.2", root / "usr/lib/libfoo.so.1");
    fs::create_symlink("../../../lib/libfoo.so.1.2", root / "usr/share/doc/foo/lib-copy");
    fs::create_symlink("/proc/mounts", root / "etc/mtab");
    fs::create_symlink("usr/share/doc", root / "docs");
    fs::create_symlink("../../../../outside/secret", root / "usr/share/escape");
}

const std::map<std::string, std::string> kLinks{
    {"usr/lib/libfoo.so.1", "libfoo.so.1.2"},
    {"usr/share/doc/foo/lib-copy", "../../../lib/libfoo.so.1.2"},
    {"etc/mtab", "/proc/mounts"},
    {"docs", "usr/share/doc"},
    {"usr/share/escape", "../../../../outside/secret"},
};

TEST(LinkFidelityTest, LinksComeOutExactlyOnEveryRoute) {
    const TemporaryFolder work;
    writePayload(work);
    const fs::path root = work.path() / "src";
    const fs::path zip = work.path() / "payload.zip";
    outputOf("zip", {"-q", "-r", "-y", zip.string(), "."}, root);
    const fs::path sevenZ = work.path() / "payload.7z";
    outputOf("7zz", {"a", "-snl", "-bd", "-bso0", sevenZ.string(), "."}, root);
    const fs::path tar = work.path() / "payload.tar";
    outputOf("tar", {"-cf", tar.string(), "-C", root.string(), "."});
    const fs::path iso = work.path() / "payload.iso";
    outputOf("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-o", iso.string(), root.string()});

    for (const fs::path& archive : {zip, sevenZ, tar, iso}) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        for (const auto& [id, target] : kLinks) {
            const ArchiveEntry* link = findEntry(listing.entries(), id);
            ASSERT_NE(link, nullptr) << id;
            EXPECT_EQ(link->kind(), ArchiveEntryKind::symbolicLink) << id;
            EXPECT_FALSE(link->isDirectory()) << id;
            EXPECT_EQ(link->linkTarget(), target) << id;
        }
        const fs::path out = work.path() / ("out-" + archive.extension().string().substr(1));
        extractWithEngine(listing, out);
        for (const auto& [id, target] : kLinks) {
            ASSERT_TRUE(fs::is_symlink(out / id)) << id;
            EXPECT_EQ(fs::read_symlink(out / id).string(), target) << id;
        }
        EXPECT_EQ(testing::readFile(out / "usr/share/doc/foo/lib-copy"), "library");

        // A preview or checksum of a link says where it leads.
        const auto error = engineErrorOf([&] {
            (void)CacheExtractor::extractSingleFileToCache(
                listing, *findEntry(listing.entries(), "etc/mtab"), std::nullopt,
                work.path() / "cache", nullptr);
        });
        EXPECT_NE(error.errorDescription().find("symbolic link to /proc/mounts"), std::string::npos)
            << error.errorDescription();
    }
}

TEST(LinkFidelityTest, ALinkLeadingOutIsNeverWrittenThrough) {
    const TemporaryFolder work;
    const fs::path outside = work.path() / "outside";
    fs::create_directories(outside);
    work.write("one/gate/.keep", "");
    fs::remove_all(work.path() / "one/gate");
    fs::create_symlink(outside, work.path() / "one/gate");
    const fs::path first = work.path() / "first.zip";
    outputOf("zip", {"-q", "-r", "-y", first.string(), "gate"}, work.path() / "one");
    work.write("two/gate/planted.txt", "planted");
    const fs::path second = work.path() / "second.zip";
    outputOf("zip", {"-q", "-r", second.string(), "gate"}, work.path() / "two");

    const fs::path out = work.path() / "out";
    extractWithEngine(listed(first), out);
    ASSERT_TRUE(fs::is_symlink(out / "gate"));
    const auto error = engineErrorOf([&] { extractWithEngine(listed(second), out); });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));
}

}  // namespace
}  // namespace kelvane
