// The password flow and the actions on archives: extract, test, add, delete, create,
// convert, and the routing of dropped files, on real archives.
#include <QDir>

#include "StateTestSupport.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::PendingPasswordAction;

// Builds on StateTest, which supplies the model_, folder_ and desktop_ these tests drive, and adds
// a header-encrypted archive plus a plain wait for the model to go idle.
class PasswordAndActionsTest : public StateTest {
protected:
    // A 7z archive whose names are encrypted too: even listing needs the password.
    std::filesystem::path locked() {
        // The password given here, letmein, is the one the tests below type to get in; with
        // -mhe=on, a wrong or missing password already fails the listing, not only the extraction.
        return makeArchive(folder_.path() / "locked.7z",
                           {{"secret/plan.txt", "the plan"}, {"notes.txt", "notes"}},
                           {"-pletmein", "-mhe=on"});
    }

    // Only waits for isBusy to turn false and drains no queued background results. The ASSERT
    // inside a void helper returns from the helper alone, so a timeout marks the test failed while
    // the caller carries on.
    void waitIdle() {
        ASSERT_TRUE(waitFor([&] { return !model_->isBusy(); }));
    }
};

// One pass through the whole sheet: an empty submit, a wrong password answered by the sheet again
// with an error, then the right one, which opens the tab and keeps the password for later work on
// it.
TEST_F(PasswordAndActionsTest, AnEncryptedListingAsksSubmitsAndTheTabKeepsThePassword) {
    const auto archive = locked();
    model_->openArchive(QString::fromStdString(archive.string()));
    // The sheet comes back from the background listing, so the test waits for it instead of
    // checking it straight after openArchive.
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    // The open is paused while the sheet is up, not running, so the busy state is already off.
    EXPECT_FALSE(model_->isBusy());
    EXPECT_FALSE(model_->passwordSheetError());
    EXPECT_TRUE(model_->passwordSheetInput().isEmpty());
    // pendingPasswordAction is what a submit resumes. Here it is the open itself, since no listing
    // exists yet to act on.
    ASSERT_TRUE(model_->pendingPasswordAction());
    EXPECT_EQ(model_->pendingPasswordAction()->kind, PendingPasswordAction::Kind::openArchive);
    // An archive that could not be listed gets no tab.
    EXPECT_TRUE(model_->tabs().empty());

    // An empty field submits nothing.
    model_->submitPasswordSheet();
    // Submitting an empty field leaves the sheet up and starts nothing.
    EXPECT_TRUE(model_->showPasswordSheet());

    model_->setPasswordSheetInput(QStringLiteral("wrong"));
    model_->submitPasswordSheet();
    // A non-empty submit closes the sheet at once. The retry runs in the background, and a wrong
    // password brings the sheet back.
    EXPECT_FALSE(model_->showPasswordSheet());
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    // On the second showing, the error text is set and the field is cleared, so the wrong password
    // is not sent again by accident.
    ASSERT_TRUE(model_->passwordSheetError());
    EXPECT_EQ(*model_->passwordSheetError(),
              QStringLiteral("Incorrect password. Please try again."));
    EXPECT_TRUE(model_->passwordSheetInput().isEmpty());
    EXPECT_TRUE(model_->tabs().empty());

    model_->setPasswordSheetInput(QStringLiteral("letmein"));
    model_->submitPasswordSheet();
    // Both conditions are awaited, so the checks below only see a finished open.
    ASSERT_TRUE(waitFor([&] { return model_->listing().has_value() && !model_->isBusy(); }));
    EXPECT_EQ(model_->tabs().size(), 1U);
    // The password is stored twice: as the model's sessionPassword and on the tab's own record.
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("letmein"));
    EXPECT_EQ(model_->tabs()[0].sessionPassword, std::optional<std::string>("letmein"));
    // The solid 7z opens with nothing selected; a forced preview needs no second prompt.
    EXPECT_TRUE(model_->selectedEntryIDs().empty());
    model_->setSelectionIDs({"notes.txt"});
    // In this solid 7z the preview of notes.txt is held back until asked for. Passing true to
    // preparePreview forces it, and the password stored on the tab is used, so no sheet appears.
    EXPECT_TRUE(model_->previewRequiresManualLoad());
    model_->preparePreview(*model_->primarySelectedEntry(), true);
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    EXPECT_EQ(*model_->previewText(), QStringLiteral("notes"));
    EXPECT_FALSE(model_->showPasswordSheet());
}

// Cancelling drops the paused open without creating a tab.
TEST_F(PasswordAndActionsTest, CancellingThePasswordSheetLeavesNothingPending) {
    model_->openArchive(QString::fromStdString(locked().string()));
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    model_->setPasswordSheetInput(QStringLiteral("typed"));
    model_->cancelPasswordSheet();
    EXPECT_FALSE(model_->showPasswordSheet());
    EXPECT_FALSE(model_->pendingPasswordAction());
    // Cancel leaves the typed text in the field; only the pending action is cleared.
    EXPECT_EQ(model_->passwordSheetInput(), QStringLiteral("typed"));
    EXPECT_TRUE(model_->tabs().empty());
}

// With -pzipsecret and no header encryption, the zip's names can be read, so opening needs no
// password (sessionPassword is still empty afterwards).
TEST_F(PasswordAndActionsTest, ExtractingTheSelectionWithATypedPasswordStoresItForTheTab) {
    const auto archive =
        makeArchive(folder_.path() / "data.zip", {{"keep/one.txt", "one"}, {"keep/two.txt", "two"}},
                    {"-pzipsecret"});
    openAndWait(archive);
    EXPECT_FALSE(model_->sessionPassword());
    // Only one of the two files in keep is selected, so the result can show whether the resumed
    // extraction kept to the selection.
    model_->navigateToFolder(QStringLiteral("keep"));
    model_->setSelectionIDs({"keep/one.txt"});

    // Without a password the extraction asks, and resumes as an extraction of the selection.
    const std::filesystem::path destination = folder_.path() / "out";
    std::filesystem::create_directories(destination);
    // The argument sets extractSelectedOnly, as the next two lines check.
    model_->presentExtractSheet(true);
    EXPECT_TRUE(model_->showExtractSheet());
    EXPECT_TRUE(model_->extractSelectedOnly());
    model_->setExtractDestination(QString::fromStdString(destination.string()));
    // With the smart subfolder off, the entry lands under its own archive path, at
    // out/keep/one.txt.
    model_->setExtractSmartSubfolder(false);
    // With this on, one folder is handed to desktop_ after success; the count is checked at the
    // end.
    model_->setExtractOpenInFinder(true);
    model_->executeExtract();
    // executeExtract closes the sheet at once, and the busy title already names the selection.
    EXPECT_FALSE(model_->showExtractSheet());
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Extracting selected items…"));
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    // The pending action keeps both the kind and selectedOnly, which is how the extraction resumes
    // with the same scope after the password.
    EXPECT_EQ(model_->pendingPasswordAction()->kind, PendingPasswordAction::Kind::extract);
    EXPECT_TRUE(model_->pendingPasswordAction()->selectedOnly);

    model_->setPasswordSheetInput(QStringLiteral("zipsecret"));
    model_->submitPasswordSheet();
    // Submitting also copies the password into the extract sheet's own password field.
    EXPECT_EQ(model_->extractPasswordInput(), QStringLiteral("zipsecret"));
    waitIdle();
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_FALSE(model_->toastIsError()) << model_->toastMessage()->toStdString();
    EXPECT_TRUE(model_->toastMessage()->startsWith(QStringLiteral("Extracted to ")));
    EXPECT_EQ(readWholeFile(destination / "keep" / "one.txt"), "one");
    // two.txt is absent, so the resumed run extracted only the selection and not the whole folder.
    EXPECT_FALSE(std::filesystem::exists(destination / "keep" / "two.txt"));
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("zipsecret"));
    ASSERT_EQ(desktop_.openedFolders.size(), 1);
}

// Quick extraction of the whole archive writes into a folder named after it, even with the smart
// subfolder off. Quick extraction of a selection writes straight next to the archive.
TEST_F(PasswordAndActionsTest, QuickExtractWrapsTheWholeArchiveAndNotASelection) {
    const auto archive =
        makeArchive(folder_.path() / "bundle.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
    openAndWait(archive);
    // Files already there are kept; quick extraction follows that choice of the sheet.
    writeFile(folder_.path() / "b.txt", "mine");
    model_->setExtractOverwriteMode(app::ExtractOverwritePolicy::skipExisting);
    model_->setExtractOpenInFinder(false);
    model_->setExtractSmartSubfolder(false);
    // false means the whole archive: the result goes to bundle/a.txt, although
    // setExtractSmartSubfolder(false) was called just before.
    model_->quickExtractHere(false);
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Extracting archive…"));
    waitIdle();
    EXPECT_EQ(readWholeFile(folder_.path() / "bundle" / "a.txt"), "a");
    // Open-in-folder was switched off, so nothing was opened.
    EXPECT_TRUE(desktop_.openedFolders.isEmpty());

    model_->setSelectionIDs({"a.txt", "b.txt"});
    // true means the selection: a.txt and b.txt go straight into folder_, not into bundle.
    model_->quickExtractHere(true);
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Extracting selected items…"));
    waitIdle();
    EXPECT_EQ(readWholeFile(folder_.path() / "a.txt"), "a");
    // The existing b.txt survives because skipExisting also governs quick extraction.
    EXPECT_EQ(readWholeFile(folder_.path() / "b.txt"), "mine");
    // The sheet's own choices are as the user left them.
    EXPECT_FALSE(model_->extractSmartSubfolder());
    EXPECT_EQ(model_->extractOverwriteMode(), app::ExtractOverwritePolicy::skipExisting);
    EXPECT_FALSE(model_->extractOpenInFinder());
}

TEST_F(PasswordAndActionsTest, ACancelledExtractionSaysOperationCancelled) {
    // The single entry is 4 * 1024 * 1024 = 4,194,304 bytes, so the extraction has work for the
    // cancel to interrupt.
    const auto archive =
        makeArchive(folder_.path() / "big.zip", {{"big.bin", std::string(4 * 1024 * 1024, 'z')}});
    openAndWait(archive);
    model_->quickExtractHere(false);
    // quickExtractHere sets the busy state before it returns, so it can be asserted without
    // waiting.
    ASSERT_TRUE(model_->isBusy());
    model_->cancelActiveOperation();
    waitIdle();
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_EQ(*model_->toastMessage(), QStringLiteral("Operation cancelled."));
    // A cancelled extraction is reported through an error notice.
    EXPECT_TRUE(model_->toastIsError());
    // The progress value and the speed text are cleared once the work is cancelled.
    EXPECT_FALSE(model_->busyProgress().has_value());
    EXPECT_TRUE(model_->busySpeedText().isEmpty());
}

// Cancel pressed after the search for files in the way has finished, but before its result
// reached the interface thread: the extraction must not start after all.
TEST_F(PasswordAndActionsTest, CancelAfterTheSearchForFilesInTheWayFinishedExtractsNothing) {
    const auto archive = makeArchive(folder_.path() / "late.zip", {{"late.bin", "bytes"}});
    openAndWait(archive);
    model_->quickExtractHere(false);
    ASSERT_TRUE(model_->isBusy());
    // Waiting on the pool without running the event loop ends the background search while its
    // result is still queued, and only then is cancel pressed.
    app::BackgroundTask::pool().waitForDone();
    model_->cancelActiveOperation();
    waitIdle();
    // Letting the queued result arrive now checks that it is thrown away and starts nothing.
    drainBackgroundWork();
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_EQ(*model_->toastMessage(), QStringLiteral("Operation cancelled."));
    // The wrapping folder late was never created, so no extraction ran.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "late"));
    // The late result did not raise an overwrite question either.
    EXPECT_FALSE(model_->showOverwriteQuestion());
}

// A finished integrity test reports a non-error notice. A cancelled one reports nothing, unlike a
// cancelled extraction.
TEST_F(PasswordAndActionsTest, TestingReportsItsSummaryAndACancelledTestSaysNothing) {
    openAndWait(makeArchive(folder_.path() / "fine.zip", {{"a.txt", "a"}, {"b.txt", "b"}}));
    model_->runArchiveIntegrityTest();
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Testing archive integrity…"));
    waitIdle();
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_FALSE(model_->toastIsError()) << model_->toastMessage()->toStdString();

    // A known notice is put up first, so a notice from the cancelled test would replace it.
    model_->showToast(QStringLiteral("marker"), false);
    model_->runArchiveIntegrityTest();
    model_->cancelActiveOperation();
    waitIdle();
    EXPECT_EQ(model_->toastMessage(), std::optional<QString>(QStringLiteral("marker")));
}

TEST_F(PasswordAndActionsTest, AddingAndDeletingReloadTheTabInPlace) {
    const auto archive =
        makeArchive(folder_.path() / "edit.zip", {{"old.txt", "old"}, {"gone.txt", "bye"}});
    openAndWait(archive);
    // The tab's ID is kept so the test can show that adding and deleting reload the same tab
    // instead of opening a new one.
    const QUuid tabID = *model_->activeTabID();
    const std::filesystem::path extra = folder_.path() / "new1.txt";
    writeFile(extra, "new");
    writeFile(folder_.path() / "new2.txt", "new2");

    model_->addFilesToCurrentArchive(
        {QString::fromStdString(extra.string()),
         QString::fromStdString((folder_.path() / "new2.txt").string())});
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Adding files to archive…"));
    // The detail counts the items: "2 items" here, the singular "1 item" for the delete below.
    EXPECT_EQ(model_->busyDetail(), QStringLiteral("2 items"));
    // The wait covers the new entry too, so the checks run against the reloaded listing.
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing()->tree()->entry("new1.txt") != nullptr;
    }));
    EXPECT_EQ(model_->tabs().size(), 1U);
    EXPECT_EQ(*model_->activeTabID(), tabID);

    model_->setSelectionIDs({"gone.txt"});
    model_->deleteSelectedEntriesFromArchive();
    EXPECT_EQ(model_->busyDetail(), QStringLiteral("1 item"));
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing()->tree()->entry("gone.txt") == nullptr;
    }));
    EXPECT_EQ(*model_->activeTabID(), tabID);
    EXPECT_NE(model_->listing()->tree()->entry("old.txt"), nullptr);

    // Nothing selected: nothing happens.
    model_->setSelection(app::EntrySelection());
    // The spy is created after the selection is cleared, so it counts only what the delete call
    // emits.
    QSignalSpy busy(model_.get(), &ArchiveViewModel::isBusyChanged);
    model_->deleteSelectedEntriesFromArchive();
    // No isBusyChanged emission means no operation was started.
    EXPECT_EQ(busy.count(), 0);
}

// Deleting from a solid encrypted 7z repacks its block, which needs the password: the sheet
// asks for it and the same entries are deleted with it.
TEST_F(PasswordAndActionsTest, DeletingAsksForThePasswordTheArchiveNeeds) {
    const auto archive =
        makeArchive(folder_.path() / "solid.7z",
                    {{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}}, {"-pkey", "-ms=on"});
    openAndWait(archive);
    ASSERT_TRUE(model_->listing()->info().isModifiable);
    const QUuid tab = *model_->activeTabID();
    model_->setSelectionIDs({"a.txt"});
    model_->deleteSelectedEntriesFromArchive();
    // If the sheet never appears, the current notice is streamed into the failure message.
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }))
        << model_->toastMessage().value_or(QString()).toStdString();
    // While the sheet waits, the delete is paused and the busy state is off.
    EXPECT_FALSE(model_->isBusy());
    EXPECT_EQ(model_->pendingPasswordAction()->kind, PendingPasswordAction::Kind::deleteEntries);

    // The selection moves on meanwhile; what was asked for is what goes.
    model_->setSelectionIDs({"c.txt"});
    model_->setPasswordSheetInput(QStringLiteral("key"));
    model_->submitPasswordSheet();
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing()->tree()->entry("a.txt") == nullptr;
    })) << model_->toastMessage().value_or(QString()).toStdString();
    EXPECT_EQ(*model_->activeTabID(), tab);
    // c.txt survives, so the resumed delete used the entries kept in the pending action, not the
    // selection made afterwards.
    EXPECT_NE(model_->listing()->tree()->entry("c.txt"), nullptr);
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("key"));
    // 7zz lists the archive on disk with the password, apart from the model, to check that a.txt
    // is gone and b.txt remains.
    const ProcessResult listed =
        ProcessRunner::run("/usr/bin/7zz", {"l", "-pkey", archive.string()});
    ASSERT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.stdoutBytes.find("a.txt"), std::string::npos);
    EXPECT_NE(listed.stdoutBytes.find("b.txt"), std::string::npos);
}

TEST_F(PasswordAndActionsTest, ReadOnlyArchivesRefuseAddingBeforeAnyPanel) {
    // A gzip'd tar is read-only.
    const std::filesystem::path source = folder_.path() / "src";
    writeFile(source / "a.txt", "a");
    const std::filesystem::path archive = folder_.path() / "ro.tar.gz";
    // bsdtar -czf writes a gzip-compressed tar holding a.txt, taken from src through -C.
    ASSERT_EQ(ProcessRunner::run("/usr/bin/bsdtar",
                                 {"-czf", archive.string(), "-C", source.string(), "a.txt"})
                  .exitCode,
              0);
    openAndWait(archive);
    ASSERT_FALSE(model_->listing()->info().isModifiable);
    // The refusal comes before any panel: no open panel is recorded, and an error notice is shown.
    model_->promptAddFilesToOpenArchive();
    EXPECT_TRUE(desktop_.openPanels.empty());
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_TRUE(model_->toastIsError());
}

TEST_F(PasswordAndActionsTest, CreatingProposesANameAndOpensTheResultWithItsPassword) {
    writeFile(folder_.path() / "photos.jpg", "jpeg bytes");
    writeFile(folder_.path() / "more" / "notes.txt", "notes");
    const QString photo = QString::fromStdString((folder_.path() / "photos.jpg").string());
    const QString more = QString::fromStdString((folder_.path() / "more").string());

    model_->presentCreateArchiveSheet();
    // Each prompt records one open panel in desktop_. Calling its done callback delivers the
    // chosen URLs as if the user had picked them.
    model_->promptAddSourceItemsForCreation();
    ASSERT_EQ(desktop_.openPanels.size(), 1U);
    EXPECT_TRUE(desktop_.openPanels[0].request.allowsMultipleSelection);
    desktop_.openPanels[0].done({QUrl::fromLocalFile(photo)});
    model_->promptAddSourceItemsForCreation();
    // photo is picked a second time but appears once in the sources, so duplicates are dropped.
    desktop_.openPanels[1].done({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(more)});
    EXPECT_EQ(model_->createSourceURLs(), (QStringList{photo, more}));

    CreateArchiveOptions options = model_->createOptions();
    options.format = ArchiveCreateFormat::sevenZ;
    options.password = "made";
    model_->setCreateOptions(options);
    // Index 5 is past the two sources, and the list stays unchanged.
    model_->removeCreateSource(5);
    EXPECT_EQ(model_->createSourceURLs().size(), 2);
    // With two sources the name is the generic Archive.7z. Once only photos.jpg is left (index 1,
    // more, removed), the name becomes its stem plus the format's extension: photos.7z.
    EXPECT_EQ(model_->proposedCreateArchiveName(), QStringLiteral("Archive.7z"));
    model_->removeCreateSource(1);
    EXPECT_EQ(model_->proposedCreateArchiveName(), QStringLiteral("photos.7z"));
    model_->promptAddSourceItemsForCreation();
    // more is added again, which is why the created archive holds more/notes.txt.
    desktop_.openPanels[2].done({QUrl::fromLocalFile(more)});

    model_->promptSaveAndCreateArchive();
    ASSERT_EQ(desktop_.savePanels.size(), 1U);
    // The save panel starts in the folder holding the sources.
    EXPECT_EQ(desktop_.savePanels[0].request.directory,
              QString::fromStdString(folder_.path().string()));
    const std::filesystem::path destination = folder_.path() / "made.7z";
    desktop_.savePanels[0].done(QUrl::fromLocalFile(QString::fromStdString(destination.string())));
    EXPECT_FALSE(model_->showCreateSheet());
    ASSERT_TRUE(
        waitFor([&] { return model_->listing() && model_->listing()->info().url == destination; }));
    waitIdle();
    EXPECT_TRUE(model_->createSourceURLs().isEmpty());
    // The password from the create options becomes the session password, so opening the encrypted
    // result needs no sheet.
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("made"));
    EXPECT_FALSE(model_->showPasswordSheet());
    EXPECT_NE(model_->listing()->tree()->entry("more/notes.txt"), nullptr);
}

TEST_F(PasswordAndActionsTest, ConvertingStartsFrom7zAndOpensTheConvertedArchive) {
    const auto archive = makeArchive(folder_.path() / "backup.zip", {{"a/b.txt", "b"}});
    openAndWait(archive);
    CreateArchiveOptions options = model_->createOptions();
    options.format = ArchiveCreateFormat::tarXz;
    model_->setCreateOptions(options);
    // Presenting the convert sheet resets the options to 7z at normal level, replacing the tarXz
    // set just before.
    model_->presentConvertSheet();
    EXPECT_EQ(model_->createOptions().format, ArchiveCreateFormat::sevenZ);
    EXPECT_EQ(model_->createOptions().compressionLevel, CompressionLevel::normal);
    options = model_->createOptions();
    options.format = ArchiveCreateFormat::zip;
    model_->setCreateOptions(options);
    // The name is the source's stem, then -converted, then the chosen format's extension: backup +
    // -converted + .zip.
    EXPECT_EQ(model_->proposedConvertArchiveName(), QStringLiteral("backup-converted.zip"));
    model_->promptSaveAndConvertArchive();
    ASSERT_EQ(desktop_.savePanels.size(), 1U);
    const std::filesystem::path destination = folder_.path() / "backup-converted.zip";
    desktop_.savePanels[0].done(QUrl::fromLocalFile(QString::fromStdString(destination.string())));
    // The converted archive opens in a second tab, next to the source's tab.
    ASSERT_TRUE(waitFor([&] { return model_->tabs().size() == 2 && !model_->isBusy(); }));
    EXPECT_EQ(model_->listing()->info().url, destination);
    EXPECT_NE(model_->listing()->tree()->entry("a/b.txt"), nullptr);
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_EQ(*model_->toastMessage(), QStringLiteral("Converted: backup-converted.zip"));
}

TEST_F(PasswordAndActionsTest, DroppedFilesAreRoutedByWhatTheyAre) {
    const auto first = makeArchive(folder_.path() / "one.zip", {{"a.txt", "a"}});
    const auto second = makeArchive(folder_.path() / "two.zip", {{"b.txt", "b"}});
    writeFile(folder_.path() / "plain.txt", "plain");
    const QUrl plain =
        QUrl::fromLocalFile(QString::fromStdString((folder_.path() / "plain.txt").string()));
    const QUrl one = QUrl::fromLocalFile(QString::fromStdString(first.string()));

    // Nothing shown: an archive with a plain file goes to the create sheet, options kept.
    CreateArchiveOptions options;
    options.format = ArchiveCreateFormat::tar;
    model_->setCreateOptions(options);
    // With no tab shown, a drop that mixes an archive and a plain file opens the create sheet with
    // both as sources and opens no tab.
    model_->handleDroppedURLs({one, plain});
    EXPECT_TRUE(model_->showCreateSheet());
    EXPECT_EQ(model_->createSourceURLs().size(), 2);
    EXPECT_EQ(model_->createOptions().format, ArchiveCreateFormat::tar);
    EXPECT_TRUE(model_->tabs().empty());

    // A folder written with a trailing slash never opens as an archive.
    model_->setShowCreateSheet(false);
    // The URL is built by hand so its path ends in "/". Despite the .zip name, it is treated as a
    // folder and goes to the create sheet.
    model_->handleDroppedURLs({QUrl(QStringLiteral("file://") +
                                    QString::fromStdString((folder_.path() / "dir.zip").string()) +
                                    QStringLiteral("/"))});
    EXPECT_TRUE(model_->showCreateSheet());
    EXPECT_TRUE(model_->tabs().empty());

    // Two archives open two tabs.
    model_->handleDroppedURLs({one, QUrl::fromLocalFile(QString::fromStdString(second.string()))});
    ASSERT_TRUE(waitFor([&] { return model_->tabs().size() == 2 && !model_->isBusy(); }));

    // A writable archive shown: a plain file is added to it.
    model_->handleDroppedURLs({plain});
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing()->tree()->entry("plain.txt") != nullptr;
    }));

    // The open panel routes its answer the same way.
    model_->promptOpenArchive();
    ASSERT_EQ(desktop_.openPanels.size(), 1U);
    EXPECT_FALSE(desktop_.openPanels[0].request.canChooseDirectories);
    // An empty answer from the panel opens nothing, and an empty drop does the same.
    desktop_.openPanels[0].done({});
    EXPECT_EQ(model_->tabs().size(), 2U);
    model_->handleDroppedURLs({});
    EXPECT_EQ(model_->tabs().size(), 2U);
}

}  // namespace
}  // namespace kelvane::testing
