// What belongs to one tab stays with it: results of background work, the password, the
// cache folder and the running work; and one action's settings do not become the next
// one's. Background work is held in the pool's queue while the test changes tabs, so each
// case decides the order of events instead of racing the archiver.
#include <QDir>

#include "StateTestSupport.hpp"
#include "index/ArchiveDirectoryIndex.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;

class TabIsolationTest : public StateTest {
protected:
    // Two archives holding an entry of the same name with different contents.
    void openTwoWithTheSameName() {
        openAndWait(makeArchive(folder_.path() / "a.zip",
                                {{"same.bin", std::string(2 * 1024 * 1024, 'A')}}, {"-mx1"}));
        tabA_ = *model_->activeTabID();
        openAndWait(makeArchive(folder_.path() / "b.zip", {{"same.bin", "hello"}}));
        tabB_ = *model_->activeTabID();
        model_->switchToTab(tabA_);
        ASSERT_TRUE(model_->primarySelectedEntry());
        ASSERT_EQ(model_->primarySelectedEntry()->id(), "same.bin");
    }

    [[nodiscard]] const app::ArchiveTabSession* tab(const QUuid& id) const {
        for (const app::ArchiveTabSession& candidate : model_->tabs()) {
            if (candidate.id == id) return &candidate;
        }
        return nullptr;
    }

    QUuid tabA_;
    QUuid tabB_;
};

TEST_F(TabIsolationTest, ChecksumsOfOneTabNeverShowOnAnotherWithTheSameEntryName) {
    openTwoWithTheSameName();
    {
        BackgroundPoolGate gate;
        model_->computeChecksums(*model_->primarySelectedEntry());
        model_->switchToTab(tabB_);
        ASSERT_EQ(model_->primarySelectedEntry()->id(), "same.bin");
        gate.release();
        drainBackgroundWork();
    }
    EXPECT_FALSE(model_->activeChecksums().has_value())
        << "tab B shows a checksum of " << model_->activeChecksums()->byteCount << " bytes";
    EXPECT_FALSE(model_->isComputingChecksums());

    // B's own checksums are B's.
    model_->computeChecksums(*model_->primarySelectedEntry());
    ASSERT_TRUE(waitFor([&] { return model_->activeChecksums().has_value(); }));
    EXPECT_EQ(model_->activeChecksums()->byteCount, 5);
    EXPECT_EQ(model_->activeChecksums()->md5, "5d41402abc4b2a76b9719d911017c592");
}

TEST_F(TabIsolationTest, QuickLookOfOneTabNeverHandsItsCopyToAnother) {
    openTwoWithTheSameName();
    {
        BackgroundPoolGate gate;
        model_->toggleQuickLookForSelection();
        model_->switchToTab(tabB_);
        gate.release();
        drainBackgroundWork();
    }
    EXPECT_FALSE(desktop_.quickLookPath.has_value())
        << "tab B shows " << desktop_.quickLookPath->toStdString();
    EXPECT_FALSE(model_->isLoadingPreview());

    // Open File on B's entry opens B's entry, not the copy made for A.
    model_->openEntryDirectly(*model_->primarySelectedEntry());
    ASSERT_TRUE(waitFor([&] { return !desktop_.openedUrls.isEmpty(); }));
    const std::string opened =
        readWholeFile(desktop_.openedUrls.back().toLocalFile().toStdString());
    EXPECT_TRUE(opened == "hello") << "opened a file of " << opened.size() << " bytes";
}

TEST_F(TabIsolationTest, APreviewForAnEarlierReadingOfTheTabIsDropped) {
    const auto archive = makeArchive(folder_.path() / "changing.zip", {{"note.txt", "old"}});
    openAndWait(archive);
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    {
        // One piece of work at a time: the new reading ends, and is shown, before the
        // checksums of the old reading's entry are even started.
        BackgroundPoolGate oneAtATime(1);
        makeArchive(archive, {{"note.txt", "newer"}});
        model_->reloadArchive();
        model_->computeChecksums(*model_->primarySelectedEntry());
        ASSERT_TRUE(waitFor(
            [&] { return model_->listing()->tree()->entry("note.txt")->uncompressedSize() == 5; }));
        oneAtATime.release();
        drainBackgroundWork();
    }
    ASSERT_NE(model_->listing()->tree()->entry("note.txt"), nullptr);
    EXPECT_EQ(model_->listing()->tree()->entry("note.txt")->uncompressedSize(), 5);
    ASSERT_TRUE(model_->previewText().has_value());
    EXPECT_EQ(*model_->previewText(), QStringLiteral("newer"));
    if (model_->activeChecksums()) {
        EXPECT_EQ(model_->activeChecksums()->byteCount, 5);
    }
}

TEST_F(TabIsolationTest, APasswordTypedForAnotherArchiveStaysWithIt) {
    const auto plain = makeArchive(folder_.path() / "plain.zip", {{"a.txt", "a"}});
    openAndWait(plain);
    const QUuid plainTab = *model_->activeTabID();
    const auto locked =
        makeArchive(folder_.path() / "locked.7z", {{"secret.txt", "s"}}, {"-pletmein", "-mhe=on"});
    model_->openArchive(QString::fromStdString(locked.string()));
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    model_->setPasswordSheetInput(QStringLiteral("letmein"));
    model_->submitPasswordSheet();
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing() && model_->listing()->info().url == locked;
    }));
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("letmein"));

    model_->switchToTab(plainTab);
    EXPECT_FALSE(model_->sessionPassword().has_value());
    ASSERT_NE(tab(plainTab), nullptr);
    EXPECT_FALSE(tab(plainTab)->sessionPassword.has_value());

    // What a drop adds to the plain archive goes in unencrypted.
    const auto extra = folder_.path() / "extra.txt";
    writeFile(extra, "extra");
    model_->addFilesToCurrentArchive({QString::fromStdString(extra.string())});
    ASSERT_TRUE(waitFor([&] {
        return !model_->isBusy() && model_->listing()->tree()->entry("extra.txt") != nullptr;
    }));
    const ProcessResult listing = ProcessRunner::run("/usr/bin/7zz", {"l", "-slt", plain.string()});
    ASSERT_EQ(listing.exitCode, 0);
    EXPECT_EQ(listing.stdoutBytes.find("Encrypted = +"), std::string::npos) << listing.stdoutBytes;
}

TEST_F(TabIsolationTest, AClosedTabsWorkNeverMakesItsCacheFolderAgain) {
    const auto a = makeArchive(folder_.path() / "a.zip", {{"first.txt", "first"}});
    const auto b = makeArchive(folder_.path() / "b.zip", {{"other.txt", "other"}});
    openAndWait(a);
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    const QUuid closing = *model_->activeTabID();
    const std::filesystem::path cache = tab(closing)->cacheDir.toStdString();
    ASSERT_TRUE(std::filesystem::exists(cache));
    openAndWait(b);
    {
        BackgroundPoolGate gate;
        // Back on the tab, its preview, checksums and quick look all wait to extract.
        model_->switchToTab(closing);
        ASSERT_TRUE(model_->isLoadingPreview());
        model_->computeChecksums(*model_->primarySelectedEntry());
        model_->toggleQuickLookForSelection();
        model_->closeTab(closing);
        EXPECT_FALSE(std::filesystem::exists(cache));
        gate.release();
        drainBackgroundWork();
    }
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_FALSE(model_->activeChecksums().has_value());
    EXPECT_FALSE(desktop_.quickLookPath.has_value());
}

TEST_F(TabIsolationTest, QuickExtractLeavesTheExtractSheetsChoicesAlone) {
    const auto archive =
        makeArchive(folder_.path() / "bundle.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
    openAndWait(archive);
    ASSERT_TRUE(model_->extractSmartSubfolder());
    model_->setSelectionIDs({"b.txt"});
    model_->quickExtractHere(true);
    ASSERT_TRUE(waitFor([&] { return !model_->isBusy(); }));
    EXPECT_EQ(readWholeFile(folder_.path() / "b.txt"), "b");

    model_->presentExtractSheet(false);
    EXPECT_TRUE(model_->extractSmartSubfolder());
    EXPECT_FALSE(model_->extractSelectedOnly());
}

}  // namespace
}  // namespace kelvane::testing
