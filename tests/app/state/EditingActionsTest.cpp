// Changing the shown archive through the state object: renaming, new folders, files dropped
// on a folder, comments; copies opened in other applications and written back once per
// change, for tabs in front or not; archives inside archives in tabs of their own; and
// comparing. Results are checked on disk with 7zz and bsdtar.
#include <QDir>
#include <QFile>

#include "StateTestSupport.hpp"
#include "core/engine/OperationTestSupport.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;

// Each test changes an archive through model_, waits until the model has read it again, and then
// checks the file on disk with bsdtar, 7zz or unzip rather than trusting the listing alone.
class EditingActionsTest : public StateTest {
protected:
    // Three entries: notes.txt at the top and two files in album, so album already holds a name
    // that a rename can collide with.
    std::filesystem::path photos() {
        return makeArchive(folder_.path() / "photos.zip",
                           {{"notes.txt", "first\n"},
                            {"album/one.txt", "one\n"},
                            {"album/two.txt", "two\n"}});
    }

    // An ASSERT in a void helper returns only from the helper, so the calling test carries on
    // after a timeout here.
    void waitIdle() { ASSERT_TRUE(waitFor([&] { return !model_->isBusy(); })); }

    // Waits until the archive has been read again after a change.
    void waitForReading(const ArchiveListing& before) {
        // The wait ends once the model is idle and its listing's entry storage sits at another
        // address than that of before; on failure the toast message is printed, which carries the
        // reason a change failed.
        ASSERT_TRUE(waitFor([&] {
            return !model_->isBusy() && model_->listing() &&
                   model_->listing()->entries().data() != before.entries().data();
        })) << model_->toastMessage().value_or(QString()).toStdString();
    }

    // bsdtar -tf prints one name per line, and callers search that whole text, so a name also
    // matches inside a longer one.
    static std::string names(const std::filesystem::path& archive) {
        return runSystemTool("bsdtar", {"-tf", archive.string()}).stdoutString();
    }

    // Dereferences without a check: a listing must be loaded and the id must be in its tree.
    const ArchiveEntry& entry(std::string_view id) const {
        return *model_->listing()->tree()->entry(id);
    }

    // Opens the entry with its application and waits for the desktop to be asked.
    QString openWithApplication(std::string_view id) {
        // The count is taken before the call so that a URL opened earlier in the test is not taken
        // for this one; the path returned is the local copy that later writes edit.
        const auto before = desktop_.openedUrls.size();
        model_->openEntryDirectly(entry(id));
        EXPECT_TRUE(waitFor([&] { return desktop_.openedUrls.size() > before; }));
        return desktop_.openedUrls.back().toLocalFile();
    }
};

TEST_F(EditingActionsTest, RenamingAndNewFoldersReadTheArchiveAgainAndKeepThePlace) {
    const auto archive = photos();
    openAndWait(archive);
    model_->navigateToFolder(QStringLiteral("album"));
    ArchiveListing before = *model_->listing();
    // The new name is a bare name, not a path, so the entry stays in album and the archive then
    // lists album/first.txt.
    model_->renameEntry(entry("album/one.txt"), QStringLiteral("first.txt"));
    waitForReading(before);
    EXPECT_NE(names(archive).find("album/first.txt"), std::string::npos);
    EXPECT_EQ(model_->currentFolderPath(), QStringLiteral("album"));
    ASSERT_TRUE(model_->primarySelectedEntry());
    EXPECT_EQ(model_->primarySelectedEntry()->id(), "album/first.txt");

    // A taken name is refused at once, with nothing run.
    model_->renameEntry(entry("album/first.txt"), QStringLiteral("two.txt"));
    EXPECT_FALSE(model_->isBusy());
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_TRUE(model_->toastMessage()->contains(QStringLiteral("already exists")));
    EXPECT_TRUE(model_->toastIsError());

    EXPECT_EQ(model_->proposedFolderName(), QStringLiteral("New Folder"));
    // before is taken again, since the rename already replaced the storage the earlier copy was
    // compared against.
    before = *model_->listing();
    model_->createFolder(model_->proposedFolderName());
    waitForReading(before);
    // The trailing slash is how bsdtar lists a folder entry, so this checks that a folder was
    // stored, not just a file path under it.
    EXPECT_NE(names(archive).find("album/New Folder/"), std::string::npos);
    // With "New Folder" now taken, the next proposal appends " 2".
    EXPECT_EQ(model_->proposedFolderName(), QStringLiteral("New Folder 2"));
}

TEST_F(EditingActionsTest, FilesDroppedOnAFolderGoIntoIt) {
    const auto archive = photos();
    openAndWait(archive);
    writeFile(folder_.path() / "drop/three.txt", "three\n");
    const ArchiveListing before = *model_->listing();
    // The dropped file is given as a full local path and the target as a folder id inside the
    // archive; afterwards the model shows album although the test never navigated there.
    model_->addFilesToFolder({QString::fromStdString((folder_.path() / "drop/three.txt").string())},
                             QStringLiteral("album"));
    waitForReading(before);
    EXPECT_NE(names(archive).find("album/three.txt"), std::string::npos);
    EXPECT_EQ(model_->currentFolderPath(), QStringLiteral("album"));
}

TEST_F(EditingActionsTest, AnEditedCopyIsWrittenBackOncePerChange) {
    const auto archive = photos();
    openAndWait(archive);
    const QString copy = openWithApplication("notes.txt");
    EXPECT_TRUE(model_->questions().empty());

    // The application saves: one question, however often it writes until answered.
    writeFile(copy.toStdString(), "second, longer\n");
    ASSERT_TRUE(waitFor([&] { return !model_->questions().empty(); }));
    writeFile(copy.toStdString(), "third, longer still\n");
    // checkEditedCopy makes the model look at the copy at once; a second save before the answer
    // still leaves a single question.
    model_->checkEditedCopy(copy);
    ASSERT_EQ(model_->questions().size(), 1U);
    EXPECT_EQ(model_->questions().front().text,
              QStringLiteral("Update photos.zip with the changed notes.txt?"));
    EXPECT_EQ(model_->unansweredChanges().size(), 1U);

    const ArchiveListing before = *model_->listing();
    // Answer 0 writes the copy back; answer 1 ignores it.
    model_->answerQuestion(model_->questions().front().id, 0);
    waitForReading(before);
    // bsdtar -xOf prints the entry to stdout: the archive holds the third text, the latest write,
    // not the second one that raised the question.
    EXPECT_EQ(runSystemTool("bsdtar", {"-xOf", archive.string(), "notes.txt"}).stdoutString(),
              "third, longer still\n");
    EXPECT_TRUE(model_->unansweredChanges().empty());

    // Ignoring leaves the archive alone; the next change asks again.
    writeFile(copy.toStdString(), "fourth version, not kept\n");
    ASSERT_TRUE(waitFor([&] { return !model_->questions().empty(); }));
    const std::string kept = readWholeFile(archive);
    model_->answerQuestion(model_->questions().front().id, 1);
    EXPECT_TRUE(model_->questions().empty());
    // The whole archive file is compared byte for byte, so ignoring must not touch it at all.
    EXPECT_EQ(readWholeFile(archive), kept);
    writeFile(copy.toStdString(), "fifth\n");
    ASSERT_TRUE(waitFor([&] { return !model_->questions().empty(); }));
}

// The question belongs to its tab, asked and answered while another tab is in front; the
// change goes into its own archive.
TEST_F(EditingActionsTest, ACopyOfATabInTheBackIsWrittenToItsOwnArchive) {
    const auto archive = photos();
    const auto other = makeArchive(folder_.path() / "other.7z", {{"notes.txt", "other\n"}});
    openAndWait(archive);
    const QString copy = openWithApplication("notes.txt");
    // Opening the second archive puts its tab in front; the copy still belongs to the first tab.
    openAndWait(other);
    writeFile(copy.toStdString(), "changed in the back\n");
    ASSERT_TRUE(waitFor([&] { return !model_->questions().empty(); }));
    model_->answerQuestion(model_->questions().front().id, 0);
    waitIdle();
    // The result is checked by polling the archive on disk until the new content appears or
    // waitFor gives up.
    ASSERT_TRUE(waitFor([&] {
        return runSystemTool("bsdtar", {"-xOf", archive.string(), "notes.txt"}).stdoutString() ==
               "changed in the back\n";
    }));
    // 7zz e -so prints the entry to stdout; the front tab's archive keeps its own content.
    EXPECT_EQ(runSystemTool("7zz", {"e", "-so", other.string(), "notes.txt"}).stdoutString(), "other\n");
}

TEST_F(EditingActionsTest, ClosingATabDiscardsItsUnansweredChangeOnlyWhenAsked) {
    const auto archive = photos();
    openAndWait(archive);
    const QString copy = openWithApplication("notes.txt");
    writeFile(copy.toStdString(), "unsaved\n");
    ASSERT_TRUE(waitFor([&] { return !model_->questions().empty(); }));
    const QUuid tab = *model_->activeTabID();
    // unansweredChanges takes a tab id, so the change is counted against the tab that opened the
    // copy.
    EXPECT_EQ(model_->unansweredChanges(tab).size(), 1U);
    model_->closeTab(tab);
    EXPECT_TRUE(model_->questions().empty());
    EXPECT_TRUE(model_->unansweredChanges().empty());
}

TEST_F(EditingActionsTest, AnArchiveInsideAnArchiveOpensReadOnlyInItsOwnTab) {
    const auto inner = makeArchive(folder_.path() / "inner.7z", {{"deep/file.txt", "deep\n"}});
    // Named so nothing but its content says it is an archive.
    std::filesystem::rename(inner, folder_.path() / "payload.bin");
    writeFile(folder_.path() / "src/readme.txt", "readme\n");
    // The copy in src lets 7zz, run with src as its working folder, store both files under bare
    // names.
    std::filesystem::copy_file(folder_.path() / "payload.bin", folder_.path() / "src/payload.bin");
    const auto outer = folder_.path() / "outer.zip";
    ASSERT_EQ(runSystemTool("7zz", {"a", outer.string(), "readme.txt", "payload.bin"},
                            folder_.path() / "src")
                  .exitCode,
              0);
    openAndWait(outer);
    const QUuid outerTab = *model_->activeTabID();
    model_->openEntryDirectly(entry("payload.bin"));
    // Opening an entry that is an archive gives a second tab instead of a request to the desktop,
    // as the next check confirms.
    ASSERT_TRUE(waitFor([&] { return model_->tabs().size() == 2 && !model_->isBusy(); }));
    EXPECT_TRUE(desktop_.openedUrls.isEmpty());
    const app::ArchiveTabSession* nested = model_->activeTab();
    ASSERT_NE(nested, nullptr);
    // The title joins the outer archive's name and the entry's name with U+203A between them.
    EXPECT_EQ(nested->title, QStringLiteral("outer.zip \u203A payload.bin"));
    EXPECT_FALSE(model_->listing()->info().isModifiable);
    EXPECT_FALSE(model_->editSupport().canChangeAnything());
    // A cache folder of its own lets the nested tab outlive the outer one, as checked when the
    // outer tab is closed.
    EXPECT_NE(nested->cacheDir, model_->tabs()[0].cacheDir);
    // archiveFolder is the folder holding the outer archive on disk, which is where the extraction
    // below lands.
    EXPECT_EQ(nested->archiveFolder(), QString::fromStdString(folder_.path().string()));
    EXPECT_FALSE(model_->recentArchiveURLs().contains(nested->url));

    // Browsing and extracting work; changing is refused with the reason.
    model_->navigateToFolder(QStringLiteral("deep"));
    EXPECT_EQ(displayedIDs(), (std::vector<std::string>{"deep/file.txt"}));
    model_->renameEntry(entry("deep/file.txt"), QStringLiteral("x.txt"));
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_TRUE(model_->toastMessage()->contains(QStringLiteral("inside another archive")));
    model_->quickExtractHere(false);
    waitIdle();
    // Its single top folder is extracted as it is, beside the outer archive.
    EXPECT_EQ(readWholeFile(folder_.path() / "deep/file.txt"), "deep\n");

    // Opening it again shows its tab; closing the outer one leaves it working.
    model_->switchToTab(outerTab);
    model_->openEntryDirectly(entry("payload.bin"));
    // The active tab changes to the existing nested tab and no third tab is opened.
    ASSERT_TRUE(waitFor([&] { return model_->activeTabID() != outerTab && !model_->isBusy(); }));
    EXPECT_EQ(model_->tabs().size(), 2U);
    model_->closeTab(outerTab);
    EXPECT_TRUE(QFile::exists(model_->activeTab()->url));
    const QString nestedFolder = model_->activeTab()->cacheDir;
    model_->closeTab(*model_->activeTabID());
    // Closing the nested tab removes its cache folder, the one its content was opened from.
    EXPECT_FALSE(QDir(nestedFolder).exists());
}

TEST_F(EditingActionsTest, CommentsAndComparing) {
    const auto archive = photos();
    const auto other = makeArchive(folder_.path() / "other.zip",
                                   {{"notes.txt", "first\n"}, {"album/one.txt", "changed\n"}});
    // The other archive is opened first so that its tab id is known for the comparison; photos.zip
    // is then the active tab.
    openAndWait(other);
    const QUuid otherTab = *model_->activeTabID();
    openAndWait(archive);
    EXPECT_TRUE(model_->archiveComment().isEmpty());
    const ArchiveListing before = *model_->listing();
    model_->setArchiveComment(QStringLiteral("Holiday pictures"));
    waitForReading(before);
    EXPECT_EQ(model_->archiveComment(), QStringLiteral("Holiday pictures"));
    // unzip -z prints the zip archive's comment.
    EXPECT_NE(runSystemTool("unzip", {"-z", archive.string()}).stdoutString().find("Holiday pictures"),
              std::string::npos);

    model_->compareWithTab(otherTab);
    ASSERT_TRUE(waitFor([&] { return model_->comparison().has_value(); }));
    const auto& differences = model_->comparison()->result.differences;
    // notes.txt is equal in both and is not reported; album/one.txt holds four bytes here and
    // eight in other.zip, so it has changed size; album/two.txt exists only in the active archive
    // and shows as removed.
    ASSERT_EQ(differences.size(), 2U);
    EXPECT_EQ(differences[0].path, "album/one.txt");
    EXPECT_EQ(differences[0].kind, ArchiveDifference::Kind::changedSize);
    EXPECT_EQ(differences[1].path, "album/two.txt");
    EXPECT_EQ(differences[1].kind, ArchiveDifference::Kind::removed);
    model_->closeComparison();
    EXPECT_FALSE(model_->comparison());
}

}  // namespace
}  // namespace kelvane::testing
