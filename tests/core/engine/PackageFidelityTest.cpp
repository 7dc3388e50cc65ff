// Packages as their own tools show them: an RPM's payload with its hard links (rpm2cpio and
// cpio as the independent reader), and a Debian package's files with its control files in
// "DEBIAN", as dpkg-deb lays it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FormatsTestSupport.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/ChecksumService.hpp"
#include "process/ProcessRunner.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::extractWithEngine;
using testing::findEntry;
using testing::kRealWorld;
using testing::listed;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

// The RPM's payload unpacked by rpm2cpio and GNU cpio.
fs::path unpackedByCpio(const fs::path& rpm, const fs::path& into) {
    // cpio -i writes below its working directory, so the folder is created first and given to the
    // run as its last argument; the function then returns that same folder as the reference tree.
    fs::create_directories(into);
    // The RPM path goes in as "$0" of the sh -c script, so the shell does not re-split a path with
    // spaces or quotes. --no-absolute-filenames keeps every payload path below the folder, and -m
    // keeps the archived modification times.
    const ProcessResult result = ProcessRunner::run(
        "/bin/sh", {"-c", "rpm2cpio \"$0\" | cpio -idm --quiet --no-absolute-filenames", rpm.string()},
        into);
    // A failed unpack is reported with the tools' stderr but does not stop the test; the per-file
    // assertions below then fail on the missing files.
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    return into;
}

TEST(PackageFidelityTest, RpmHardLinksListHashAndExtractAsTheFileTheyName) {
    const TemporaryFolder work;
    const fs::path rpm = kRealWorld / "hlinktest-1.0-1.noarch.rpm";
    const fs::path reference = unpackedByCpio(rpm, work.path() / "cpio");
    const ArchiveListing listing = listed(rpm);
    int names = 0;
    for (const ArchiveEntry& entry : listing.entries()) {
        // Only non-folder entries count towards the seven names checked at the end.
        if (entry.isDirectory()) continue;
        ++names;
        SCOPED_TRACE(std::string(entry.id()));
        const fs::path expected = reference / entry.id();
        // ASSERT ends the test when cpio made no such file, before fs::file_size would throw on
        // the missing path.
        ASSERT_TRUE(fs::is_regular_file(expected));
        EXPECT_EQ(entry.uncompressedSize(), static_cast<std::int64_t>(fs::file_size(expected)));
        // Each name alone, as a checksum of it takes it.
        const fs::path file = CacheExtractor::extractSingleFileToCache(
            listing, entry, std::nullopt, work.path() / "cache", nullptr);
        // Each name is extracted alone into the cache and must hash like cpio's copy. A hard-link
        // name therefore has to come out with the full content, not as an empty file or a link.
        EXPECT_EQ(ChecksumService::compute(file).sha256, testing::sha256Of(expected));
    }
    // Seven names of 29 bytes each: the listing counts every hard-linked name at full size, so the
    // total is 7 × 29 = 203.
    EXPECT_EQ(names, 7);
    EXPECT_EQ(listing.info().totalUncompressedSize, 7 * 29);

    const fs::path out = work.path() / "out";
    extractWithEngine(listing, out);
    EXPECT_EQ(treeOf(out), treeOf(reference));
}

TEST(PackageFidelityTest, DebianPackagesShowTheirFilesAndControlFilesAsDpkgDebLaysThemOut) {
    const TemporaryFolder work;
    const fs::path root = work.path() / "pkg";
    work.write("pkg/DEBIAN/control",
               "Package: kelvane-fixture\nVersion: 1.0\nArchitecture: all\n"
               "Maintainer: Fixture <fixture@example.org>\nDescription: test package\n");
    work.write("pkg/DEBIAN/postinst", "#!/bin/sh\nexit 0\n", true);
    work.write("pkg/usr/share/doc/kelvane-fixture/README", "read me\n");
    work.write("pkg/usr/bin/tool", "#!/bin/sh\necho tool\n", true);
    // A relative symlink target; the listing must give back exactly "tool" as linkTarget.
    fs::create_symlink("tool", root / "usr/bin/tool-alias");
    const fs::path deb = work.path() / "fixture_1.0_all.deb";
    // --root-owner-group stores root as owner of every file, whoever runs the test.
    outputOf("dpkg-deb", {"--build", "--root-owner-group", root.string(), deb.string()});

    const ArchiveListing listing = listed(deb);
    EXPECT_EQ(listing.info().formatName, "DEB");
    for (const std::string id : {"usr/bin/tool", "usr/share/doc/kelvane-fixture/README",
                                 "DEBIAN/control", "DEBIAN/postinst"}) {
        EXPECT_NE(findEntry(listing.entries(), id), nullptr) << id;
    }
    // Both the xz and the zst member names are checked, covering either compressor dpkg-deb may
    // pick for its members.
    for (const std::string member : {"debian-binary", "control.tar.xz", "data.tar.xz",
                                     "control.tar.zst", "data.tar.zst"}) {
        EXPECT_EQ(findEntry(listing.entries(), member), nullptr) << member;
    }
    const ArchiveEntry* alias = findEntry(listing.entries(), "usr/bin/tool-alias");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->linkTarget(), "tool");

    // The whole package as dpkg-deb unpacks it raw.
    const fs::path reference = work.path() / "raw";
    // dpkg-deb -R puts the control files in "DEBIAN" and the payload beside it, which is the
    // layout the engine's full extraction must reproduce.
    outputOf("dpkg-deb", {"-R", deb.string(), reference.string()});
    const fs::path out = work.path() / "out";
    extractWithEngine(listing, out);
    EXPECT_EQ(treeOf(out), treeOf(reference));

    // A control file and a payload file picked out alone.
    const fs::path picked = work.path() / "picked";
    // Only the two chosen entries and the folders above them may be written; the postinst and the
    // doc folder must stay absent.
    extractWithEngine(listing, picked,
                      {*findEntry(listing.entries(), "DEBIAN/control"),
                       *findEntry(listing.entries(), "usr/bin/tool")});
    EXPECT_EQ(testing::readFile(picked / "DEBIAN/control"),
              testing::readFile(reference / "DEBIAN/control"));
    EXPECT_EQ(testing::readFile(picked / "usr/bin/tool"),
              testing::readFile(reference / "usr/bin/tool"));
    EXPECT_FALSE(fs::exists(picked / "DEBIAN/postinst"));
    EXPECT_FALSE(fs::exists(picked / "usr/share"));

    // The integrity test runs on the same listing without a password.
    EXPECT_TRUE(ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {}).passed);
}

}  // namespace
}  // namespace kelvane
