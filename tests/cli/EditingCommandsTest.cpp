// kelvane-cli rename, mkdir, update, comment and diff, and the comment in list, run as a user
// would run them, on archives other tools made, checked with other tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.hpp"
#include "core/engine/OperationTestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::runSystemTool;

// Fixing the time zone and message language keeps the English messages and exact outputs compared
// below the same on every machine.
const std::map<std::string, std::string> kEnvironment{{"TZ", "UTC"}, {"LANGUAGE", "en"}};

class EditingCommandsTest : public ::testing::Test {
protected:
    // The zips made by zip() take docs and notes.txt recursively, so each archive holds three
    // entries: docs/, docs/readme.md and notes.txt.
    void SetUp() override {
        source_.write("docs/readme.md", "hello\n");
        source_.write("notes.txt", "first\n");
    }

    static CliProcess::Outcome run(const std::vector<std::string>& arguments) {
        return CliProcess::run(arguments, kEnvironment);
    }

    // Running zip inside source_ stores relative names, and writing into out_ keeps earlier
    // archives out of later ones.
    std::string zip(const std::string& name) const {
        const std::string archive = (out_.path() / name).string();
        EXPECT_EQ(runSystemTool("zip", {"-q", "-r", archive, "docs", "notes.txt"}, source_.path()).exitCode, 0);
        return archive;
    }

    // zipinfo -1 prints one entry name per line, so the checks below search this text for a name.
    static std::string names(const std::string& archive) {
        return runSystemTool("zipinfo", {"-1", archive}).stdoutString();
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
};

TEST_F(EditingCommandsTest, RenameMkdirAndUpdate) {
    const std::string archive = zip("e.zip");
    const auto renamed = run({"rename", archive, "docs", "papers"});
    ASSERT_EQ(renamed.exitStatus, 0) << renamed.err;
    EXPECT_NE(names(archive).find("papers/readme.md"), std::string::npos);

    // After the first rename, papers exists, so this rename fails with status 1.
    const auto clash = run({"rename", archive, "notes.txt", "papers"});
    EXPECT_EQ(clash.exitStatus, 1);
    EXPECT_NE(clash.err.find("already exists"), std::string::npos) << clash.err;

    const auto made = run({"mkdir", archive, "papers/new"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_NE(names(archive).find("papers/new/"), std::string::npos);

    // changed.txt lies outside the archive; update puts its content in place of notes.txt, and
    // unzip -p prints the stored bytes back.
    const fs::path changed = source_.write("changed.txt", "second version\n");
    const auto updated = run({"update", archive, "notes.txt", changed.string()});
    ASSERT_EQ(updated.exitStatus, 0) << updated.err;
    EXPECT_EQ(runSystemTool("unzip", {"-p", archive, "notes.txt"}).stdoutString(), "second version\n");

    // A missing entry is a failed operation (1), while a missing argument is a usage error (2).
    const auto missing = run({"rename", archive, "no-such-entry", "x"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(run({"rename", archive, "notes.txt"}).exitStatus, 2);
}

TEST_F(EditingCommandsTest, CommentsShowInListAndCanBeSetAndRemoved) {
    const std::string archive = zip("c.zip");
    // unzip -z prints the archive comment, which shows another tool reads the two-line comment.
    ASSERT_EQ(run({"comment", "--set", "Release 2\nbuilt by CI", archive}).exitStatus, 0);
    EXPECT_NE(runSystemTool("unzip", {"-z", archive}).stdoutString().find("Release 2\nbuilt by CI"),
              std::string::npos);

    const auto shown = run({"comment", archive});
    EXPECT_EQ(shown.out, "Release 2\nbuilt by CI\n");
    const auto listed = run({"list", archive});
    // list shows each comment line prefixed with "# " before the entries, and the first entry here
    // is the docs directory.
    EXPECT_TRUE(listed.out.starts_with("# Release 2\n# built by CI\nD ")) << listed.out;
    const auto json = run({"list", "--json", archive});
    EXPECT_NE(json.out.find("\"comment\":\"Release 2\\nbuilt by CI\""), std::string::npos) << json.out;

    ASSERT_EQ(run({"comment", "--remove", archive}).exitStatus, 0);
    EXPECT_EQ(run({"comment", archive}).out, "");
    // Setting and removing a comment in one call is a usage error.
    EXPECT_EQ(run({"comment", "--set", "x", "--remove", archive}).exitStatus, 2);
}

TEST_F(EditingCommandsTest, DiffOfTwoArchivesAndOfAnArchiveAndAFolder) {
    const std::string first = zip("first.zip");
    // These edits land only in the second zip: "first\n" is 6 bytes and the new text is 20, and
    // docs/ and docs/readme.md are unchanged, giving 2 differences and 2 the same.
    source_.write("notes.txt", "changed, and longer\n");
    source_.write("docs/added.md", "new\n");
    const std::string second = zip("second.zip");
    const auto archives = run({"diff", first, second});
    ASSERT_EQ(archives.exitStatus, 0) << archives.err;
    EXPECT_EQ(archives.out,
              "+ docs/added.md\n"
              "M notes.txt  (6 -> 20 bytes)\n"
              "2 differences, 2 the same, 0 of the same size not compared\n");

    // Compared with the folder, docs/readme.md is now missing, so the JSON output marks it
    // removed.
    fs::remove(source_.path() / "docs/readme.md");
    const auto folder = run({"diff", "--json", first, source_.path().string()});
    ASSERT_EQ(folder.exitStatus, 0) << folder.err;
    EXPECT_NE(folder.out.find("{\"path\":\"docs/readme.md\",\"kind\":\"removed\""), std::string::npos)
        << folder.out;
}

}  // namespace
}  // namespace kelvane
