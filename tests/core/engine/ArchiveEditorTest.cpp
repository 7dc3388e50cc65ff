// Renaming, new folders, writing a changed file back, adding into a folder and comments, on
// archives other tools made, checked with other tools (7zz, bsdtar, GNU tar, zipinfo,
// unzip); and failures that must leave the archive byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OperationTestSupport.hpp"
#include "engine/ArchiveEditor.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "support/ScopedEnvironment.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::engineErrorOf;
using testing::readFile;
using testing::runSystemTool;
using Case = ArchiveEngineError::Case;

// Lists the way the program does (a tarball as its tar stream).
ArchiveListing list(const fs::path& archive, const std::optional<std::string>& password = {}) {
    return ArchiveEngineService().listArchive(archive, password, nullptr, {});
}

std::string output(const std::string& tool, const std::vector<std::string>& arguments,
                   const std::optional<fs::path>& folder = std::nullopt) {
    const ProcessResult result = runSystemTool(tool, arguments, folder);
    EXPECT_EQ(result.exitCode, 0) << tool << ": " << result.stderrString();
    return result.stdoutString();
}

// Lines of text, sorted.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) all.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(all.begin(), all.end());
    return all;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The names as bsdtar reads them, sorted, folders with a trailing "/".
std::vector<std::string> bsdtarNames(const fs::path& archive) {
    return lines(output("bsdtar", {"-tf", archive.string()}));
}

// zipinfo's lines: mode, version, host, size, text/binary flag, method, date, time, name.
std::vector<std::string> zipinfoOrder(const fs::path& archive) {
    std::vector<std::string> names;
    std::string text = output("zipinfo", {"-1", archive.string()});
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string zipMethodOf(const fs::path& archive, const std::string& name) {
    for (const std::string& line : lines(output("zipinfo", {archive.string()}))) {
        if (line.ends_with(" " + name)) {
            std::istringstream words(line);
            std::string word;
            std::vector<std::string> all;
            while (words >> word) all.push_back(word);
            return all.size() > 5 ? all[5] : "";
        }
    }
    return "";
}

class ArchiveEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("TMPDIR", temporary_.path().string());
        // The checking tools read the names as UTF-8 whatever the test runner's locale.
        environment_.set("LC_ALL", "C.UTF-8");
        source_.write("docs/readme.md", "hello\n");
        source_.write("docs/sub/deep.txt", "deep\n");
        source_.write("notes.txt", "first version\n");
        source_.write("café ☕.txt", "café\n");
    }

    fs::path archive(const std::string& name) const { return out_.path() / name; }

    // Packs the sources with the tool that makes such archives.
    fs::path pack(const std::string& name, const std::vector<std::string>& switches = {}) const {
        const fs::path path = archive(name);
        std::vector<std::string> items{"docs", "notes.txt", "café ☕.txt"};
        ProcessResult result;
        if (name.ends_with(".zip") || name.ends_with(".7z")) {
            std::vector<std::string> arguments{"a"};
            arguments.insert(arguments.end(), switches.begin(), switches.end());
            arguments.push_back(path.string());
            arguments.insert(arguments.end(), items.begin(), items.end());
            result = runSystemTool("7zz", arguments, source_.path());
        } else {
            // GNU tar, with its own header format, decides how a tarball is made.
            std::vector<std::string> arguments{"--format=gnu", "-caf", path.string()};
            arguments.insert(arguments.end(), switches.begin(), switches.end());
            arguments.insert(arguments.end(), items.begin(), items.end());
            result = runSystemTool("tar", arguments, source_.path());
        }
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        return path;
    }

    // An EPUB as its rules ask: "mimetype" first and stored, then the rest compressed.
    fs::path packEpub(const std::string& name) const {
        testing::TemporaryFolder book;
        book.write("mimetype", "application/epub+zip");
        book.write("META-INF/container.xml", "<container/>\n");
        book.write("OEBPS/chapter1.xhtml", testing::compressibleText(4000));
        const fs::path path = archive(name);
        EXPECT_EQ(runSystemTool("zip", {"-X", "-0", "-q", path.string(), "mimetype"}, book.path()).exitCode, 0);
        EXPECT_EQ(runSystemTool("zip", {"-X", "-r", "-q", path.string(), "META-INF", "OEBPS"}, book.path())
                      .exitCode,
                  0);
        return path;
    }

    static const ArchiveEntry& entry(const ArchiveListing& listing, std::string_view id) {
        const ArchiveEntry* found = listing.tree()->entry(id);
        EXPECT_NE(found, nullptr) << id;
        static const ArchiveEntry none("", false, 0, 0, {}, false, {}, {}, {});
        return found != nullptr ? *found : none;
    }

    // Archives and staging folders the editor left in the archive's folder and the
    // temporary folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        for (const fs::path& folder : {out_.path(), temporary_.path()}) {
            for (const auto& item : fs::directory_iterator(folder)) {
                const std::string name = item.path().filename().string();
                if (name.starts_with(".kelvane-") || name.starts_with("KelvaneEdit-") ||
                    name.starts_with("kelvane-rn-") || name.starts_with("kelvane-new-") ||
                    name.starts_with("kelvane-upd-") || name.starts_with("kelvane-add-")) {
                    left.push_back(name);
                }
            }
        }
        return left;
    }

    testing::TemporaryFolder temporary_;
    testing::ScopedEnvironment environment_;
    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
    const ArchiveEngineService engine_{};
};

// Renaming a file and a folder, in every format that takes it: the other tool sees the new
// names, the old ones are gone, and every file still holds its bytes.
TEST_F(ArchiveEditorTest, RenamingAFileAndAFolderInEveryWritableFormat) {
    for (const std::string name :
         {"a.zip", "a.7z", "a.tar", "a.tar.gz", "a.tgz", "a.tar.xz", "a.tar.bz2"}) {
        SCOPED_TRACE(name);
        const fs::path path = pack(name);
        ArchiveListing listing = list(path);
        engine_.renameEntry(entry(listing, "notes.txt"), "renamed notes.txt", listing, {}, nullptr, {});
        listing = list(path);
        engine_.renameEntry(entry(listing, "docs"), "documents", listing, {}, nullptr, {});

        const fs::path unpacked = out_.path() / ("unpacked-" + name);
        testing::unpackWithTar(path, unpacked);
        const auto contents = testing::filesOf(testing::folderContents(unpacked));
        const std::map<std::string, std::string> expected{
            {"documents/readme.md", "hello\n"},
            {"documents/sub/deep.txt", "deep\n"},
            {"renamed notes.txt", "first version\n"},
            {"café ☕.txt", "café\n"}};
        EXPECT_EQ(contents, expected);
        EXPECT_TRUE(leftovers().empty());
    }
}

// A tar renamed keeps every other fact GNU tar shows: modes, owners, times to the
// nanosecond, symbolic links and the format's long names.
TEST_F(ArchiveEditorTest, ATarRenameKeepsModesOwnersTimesAndLinks) {
    source_.write("docs/script.sh", "#!/bin/sh\n", true);
    fs::create_symlink("readme.md", source_.path() / "docs/link");
    const std::string longName(150, 'n');
    source_.write("docs/" + longName, "long\n");
    ASSERT_EQ(runSystemTool("touch", {"-d", "2001-02-03 04:05:06.123456789",
                                       (source_.path() / "docs/readme.md").string()})
                  .exitCode,
              0);
    for (const std::string name : {"t.tar", "t.tar.gz"}) {
        SCOPED_TRACE(name);
        const fs::path path = archive(name);
        ASSERT_EQ(runSystemTool("tar", {"--format=pax", "--owner=alice:1234", "-caf", path.string(),
                                        "docs", "notes.txt"},
                                source_.path())
                      .exitCode,
                  0);
        const std::string before =
            output("tar", {"--full-time", "--numeric-owner", "-tvf", path.string()});
        const ArchiveListing listing = list(path);
        engine_.renameEntry(entry(listing, "docs"), "papers", listing, {}, nullptr, {});
        const std::string after =
            output("tar", {"--full-time", "--numeric-owner", "-tvf", path.string()});
        EXPECT_EQ(lines(after), lines(replaced(before, " docs/", " papers/")));
        EXPECT_NE(after.find("papers/link -> readme.md"), std::string::npos) << after;
    }
}

// A name that is taken, a folder moved into itself, a name that is no name: each refused
// before anything runs, the archive untouched.
TEST_F(ArchiveEditorTest, RefusedRenamesLeaveTheArchiveAsItWas) {
    const fs::path path = pack("r.zip");
    const std::string before = readFile(path);
    const ArchiveListing listing = list(path);
    struct Refusal {
        std::string id;
        std::string target;
        std::string says;
    };
    for (const Refusal& refusal : std::vector<Refusal>{
             {"notes.txt", "café ☕.txt", "already exists"},
             {"notes.txt", "docs", "already exists"},
             {"docs/readme.md", "docs/sub", "already exists"},
             {"docs", "docs/sub/inner", "into itself"},
             {"notes.txt", "a/../b", "cannot be empty"},
             {"notes.txt", "", "cannot be empty"},
             {"notes.txt", "back\\slash", "cannot be empty"}}) {
        SCOPED_TRACE(refusal.target);
        const auto error = engineErrorOf([&] {
            engine_.renameEntry(entry(listing, refusal.id), refusal.target, listing, {}, nullptr, {});
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Case::processFailed);
        EXPECT_NE(std::string(error->payload()).find(refusal.says), std::string::npos)
            << error->payload();
    }
    EXPECT_EQ(readFile(path), before);
}

// A hard link in a tar names its target by path; renaming either end would cut it, so it is
// refused and the archive stays as it was.
TEST_F(ArchiveEditorTest, RenamesThatWouldCutAHardLinkAreRefused) {
    fs::create_hard_link(source_.path() / "notes.txt", source_.path() / "docs/hard");
    const fs::path path = pack("h.tar");
    ASSERT_NE(output("tar", {"-tvf", path.string()}).find("link to"), std::string::npos);
    const std::string before = readFile(path);
    const ArchiveListing listing = list(path);
    for (const std::string id : {"docs", "notes.txt"}) {
        const auto error = engineErrorOf(
            [&] { engine_.renameEntry(entry(listing, id), id + "-2", listing, {}, nullptr, {}); });
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::string(error->payload()).find("hard link"), std::string::npos);
    }
    EXPECT_EQ(readFile(path), before);
    // The unrelated entry renames.
    engine_.renameEntry(entry(listing, "café ☕.txt"), "cafe.txt", listing, {}, nullptr, {});
    const std::string after = output("tar", {"-tvf", path.string()});
    EXPECT_NE(after.find("notes.txt link to docs/hard"), std::string::npos) << after;
    EXPECT_NE(after.find("cafe.txt"), std::string::npos) << after;
}

// A 7z whose names are encrypted: renamed with the password, still encrypted afterwards; a
// wrong password is a password error and changes nothing.
TEST_F(ArchiveEditorTest, EncryptedNamesRenameWithThePasswordOnly) {
    const fs::path path = pack("e.7z", {"-psecret", "-mhe=on"});
    const std::string before = readFile(path);
    const ArchiveListing listing = list(path, "secret");
    const auto error = engineErrorOf([&] {
        engine_.renameEntry(entry(listing, "notes.txt"), "n.txt", listing, "wrong", nullptr, {});
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Case::wrongPassword);
    EXPECT_EQ(readFile(path), before);

    engine_.renameEntry(entry(listing, "notes.txt"), "n.txt", listing, "secret", nullptr, {});
    EXPECT_NE(runSystemTool("7zz", {"l", "-p", path.string()}).exitCode, 0)
        << "the names are no longer encrypted";
    EXPECT_NE(output("7zz", {"l", "-psecret", path.string()}).find("n.txt"), std::string::npos);
}

// A tool that dies half way through the rewrite of a compressed tar, or that fails in place:
// the archive keeps every byte and nothing is left beside it.
TEST_F(ArchiveEditorTest, AToolFailingMidRewriteLeavesTheArchiveAsItWas) {
    testing::TemporaryFolder tools;
    // Unpacks like 7-Zip, then writes half an archive and fails when asked to pack.
    tools.write("7zz",
                "#!/bin/sh\n"
                "for a in \"$@\"; do last=\"$a\"; done\n"
                "case \"$1\" in\n"
                "  a) for a in \"$@\"; do case \"$a\" in *.partial) echo half > \"$a\";; esac; done\n"
                "     echo 'ERROR: disk full' >&2; exit 2;;\n"
                "  rn) echo 'ERROR: disk full' >&2; exit 2;;\n"
                "  *) exec /usr/bin/7zz \"$@\";;\n"
                "esac\n",
                true);
    const BinaryLocator::SearchFolders broken{{tools.path()}};
    for (const std::string name : {"f.tar.gz", "f.zip"}) {
        SCOPED_TRACE(name);
        const fs::path path = pack(name);
        const std::string before = readFile(path);
        const ArchiveListing listing = list(path);
        const auto error = engineErrorOf([&] {
            ArchiveEditor::rename(listing, entry(listing, "notes.txt"), "n.txt", {}, nullptr, {}, broken);
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::string(error->payload()).find("disk full"), std::string::npos) << error->payload();
        EXPECT_EQ(readFile(path), before);
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
}

// A new folder, at the root and inside another, in every format that takes it.
TEST_F(ArchiveEditorTest, NewFoldersAppearWhereTheyWereMade) {
    for (const std::string name : {"m.zip", "m.7z", "m.tar", "m.tar.xz"}) {
        SCOPED_TRACE(name);
        const fs::path path = pack(name);
        ArchiveListing listing = list(path);
        engine_.createFolder("docs/new folder", listing, {}, nullptr, {});
        listing = list(path);
        engine_.createFolder("top", listing, {}, nullptr, {});
        const auto names = bsdtarNames(path);
        for (const std::string expected : {"docs/new folder/", "top/"}) {
            EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
        }
        listing = list(path);
        const auto error =
            engineErrorOf([&] { engine_.createFolder("docs/sub", listing, {}, nullptr, {}); });
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::string(error->payload()).find("already exists"), std::string::npos);
    }
}

// A changed file written back keeps its entry's way of being stored: compressed or stored,
// and its encryption.
TEST_F(ArchiveEditorTest, UpdatingKeepsTheEntrysMethodAndEncryption) {
    // Text that compresses, so "Deflate" is what the packing tool chose.
    source_.write("notes.txt", testing::compressibleText(2000, 3));
    testing::TemporaryFolder edited;
    const fs::path changed = edited.write("notes.txt", testing::compressibleText(3000));
    struct Made {
        std::string name;
        std::vector<std::string> switches;
        std::string password;
        std::string method;
    };
    for (const Made& made : std::vector<Made>{
             {"deflate.zip", {"-mm=Deflate"}, "", "Deflate"},
             {"stored.zip", {"-mx=0"}, "", "Store"},
             {"aes.zip", {"-psecret", "-mem=AES256"}, "secret", "AES-256 Deflate"},
             {"crypto.zip", {"-psecret", "-mem=ZipCrypto"}, "secret", "ZipCrypto Deflate"},
             {"solid.7z", {"-psecret"}, "secret", "7zAES"},
             {"u.tar.gz", {}, "", ""}}) {
        SCOPED_TRACE(made.name);
        const fs::path path = pack(made.name, made.switches);
        const std::optional<std::string> password =
            made.password.empty() ? std::nullopt : std::optional(made.password);
        const ArchiveListing listing = list(path, password);
        engine_.updateEntry(entry(listing, "notes.txt"), changed, listing, password, nullptr, {});

        const fs::path unpacked = out_.path() / ("u-" + made.name);
        if (made.name.ends_with(".tar.gz")) {
            testing::unpackWithTar(path, unpacked);
        } else {
            testing::unpackWithSevenZip(path, unpacked, made.password);
        }
        EXPECT_EQ(readFile(unpacked / "notes.txt"), readFile(changed));
        EXPECT_EQ(readFile(unpacked / "docs/readme.md"), "hello\n");
        if (!made.method.empty()) {
            const std::string technical =
                output("7zz", {"l", "-slt", "-p" + made.password, path.string(), "notes.txt"});
            EXPECT_NE(technical.find("Method = "), std::string::npos);
            const std::size_t at = technical.find("Path = notes.txt");
            const std::size_t method = technical.find("Method = ", at);
            EXPECT_NE(technical.substr(method, technical.find('\n', method) - method).find(made.method),
                      std::string::npos)
                << technical.substr(method, 60);
        }
    }
}

// An EPUB stays an EPUB: after every change "mimetype" is still the first entry, stored.
TEST_F(ArchiveEditorTest, AnEpubKeepsItsMimetypeFirstAndStored) {
    const fs::path path = packEpub("book.epub");
    testing::TemporaryFolder edited;
    const fs::path changed = edited.write("chapter1.xhtml", "<html>changed</html>\n");
    const fs::path added = edited.write("cover.jpg", "not really a picture");

    ArchiveListing listing = list(path);
    EXPECT_TRUE(listing.info().isModifiable);
    engine_.updateEntry(entry(listing, "OEBPS/chapter1.xhtml"), changed, listing, {}, nullptr, {});
    listing = list(path);
    engine_.renameEntry(entry(listing, "OEBPS/chapter1.xhtml"), "OEBPS/one.xhtml", listing, {},
                        nullptr, {});
    listing = list(path);
    engine_.createFolder("OEBPS/images", listing, {}, nullptr, {});
    listing = list(path);
    engine_.addFiles({added}, "OEBPS/images", listing, {}, nullptr, {});
    listing = list(path);
    engine_.addFiles({added}, fs::path(archive("book.epub")), {}, nullptr, {});
    listing = list(path);
    engine_.deleteEntries({entry(listing, "META-INF/container.xml")}, listing, {}, nullptr, {});
    listing = list(path);
    engine_.setArchiveComment("A book", listing, nullptr);

    const auto order = zipinfoOrder(path);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "mimetype");
    EXPECT_EQ(zipMethodOf(path, "mimetype"), "stor");
    EXPECT_NE(std::find(order.begin(), order.end(), "OEBPS/images/cover.jpg"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "cover.jpg"), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), "META-INF/container.xml"), order.end());
    EXPECT_EQ(output("unzip", {"-p", path.string(), "OEBPS/one.xhtml"}), "<html>changed</html>\n");
    EXPECT_EQ(runSystemTool("unzip", {"-tq", path.string()}).exitCode, 0);
}

// Files dropped on a folder land inside it; a name that is taken there is refused.
TEST_F(ArchiveEditorTest, AddingIntoAFolder) {
    testing::TemporaryFolder dropped;
    const fs::path file = dropped.write("new.txt", "new\n");
    dropped.write("pack/inner.txt", "inner\n");
    for (const std::string name : {"d.zip", "d.7z", "d.tar"}) {
        SCOPED_TRACE(name);
        const fs::path path = pack(name);
        ArchiveListing listing = list(path);
        engine_.addFiles({file, dropped.path() / "pack"}, "docs/sub", listing, {}, nullptr, {});
        const auto names = bsdtarNames(path);
        for (const std::string expected : {"docs/sub/new.txt", "docs/sub/pack/inner.txt"}) {
            EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
        }
        listing = list(path);
        const std::string before = readFile(path);
        const auto error = engineErrorOf(
            [&] { engine_.addFiles({file}, "docs/sub", listing, {}, nullptr, {}); });
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::string(error->payload()).find("already exists"), std::string::npos);
        EXPECT_EQ(readFile(path), before);
    }
}

// A ZIP's comment: written, read back by unzip and by the listing, and removed; a comment
// holding a listing's own separator line does not spill into the entries.
TEST_F(ArchiveEditorTest, ZipCommentsAreWrittenReadAndRemoved) {
    const fs::path path = pack("c.zip");
    ArchiveListing listing = list(path);
    EXPECT_EQ(listing.info().comment, "");
    const std::string comment = "First line\n----------\nPath = fake.txt\nType = rar\nLast: ü";
    engine_.setArchiveComment(comment, listing, nullptr);
    EXPECT_NE(output("unzip", {"-z", path.string()}).find("Path = fake.txt"), std::string::npos);

    listing = list(path);
    EXPECT_EQ(listing.info().comment, comment);
    EXPECT_EQ(listing.info().formatName, "ZIP");
    EXPECT_EQ(listing.tree()->entry("fake.txt"), nullptr);
    EXPECT_EQ(testing::fileIds(listing).size(), 4U);

    const auto refused = engineErrorOf([&] { engine_.setArchiveComment("a\n.\nb", listing, nullptr); });
    ASSERT_TRUE(refused.has_value());
    engine_.setArchiveComment("", listing, nullptr);
    EXPECT_EQ(list(path).info().comment, "");

    const ArchiveListing tar = list(pack("c.tar"));
    EXPECT_FALSE(engine_.editSupport(tar).canEditComment);
    const auto notZip = engineErrorOf([&] { engine_.setArchiveComment("x", tar, nullptr); });
    ASSERT_TRUE(notZip.has_value());
    EXPECT_EQ(notZip->kind(), Case::unsupportedModification);
}

// What each kind of archive takes.
TEST_F(ArchiveEditorTest, WhatEachFormatTakes) {
    struct Expected {
        std::string name;
        ArchiveEditSupport::Route route;
        bool addAndDelete;
        bool comment;
    };
    using Route = ArchiveEditSupport::Route;
    for (const Expected& expected : std::vector<Expected>{{"s.zip", Route::sevenZip, true, true},
                                                          {"s.7z", Route::sevenZip, true, false},
                                                          {"s.tar", Route::sevenZip, true, false},
                                                          {"s.tar.gz", Route::compressedTar, false, false},
                                                          {"s.tar.zst", Route::none, false, false}}) {
        SCOPED_TRACE(expected.name);
        const ArchiveEditSupport support = engine_.editSupport(list(pack(expected.name)));
        EXPECT_EQ(support.route, expected.route);
        EXPECT_EQ(support.canAddAndDelete, expected.addAndDelete);
        EXPECT_EQ(support.canEditComment, expected.comment);
        EXPECT_EQ(support.canRename, expected.route != Route::none);
        EXPECT_EQ(support.readOnlyReason.empty(), expected.route != Route::none);
    }
    const ArchiveEditSupport document = engine_.editSupport(list(packEpub("b.epub")));
    EXPECT_EQ(document.route, Route::zipDocument);
    EXPECT_TRUE(document.canAddAndDelete && document.canEditComment);
}

}  // namespace
}  // namespace kelvane
