// Deleting from an archive on disk cannot be undone, so every way to delete asks first:
// the question names how many entries and which archive, Cancel (the default) keeps the
// archive as it was, Delete deletes exactly what was asked about. Checked on disk with 7zz.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "localization/AppLanguage.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/DeleteConfirmation.hpp"
#include "window/EntryListPane.hpp"
#include "window/EntryTableView.hpp"
#include "window/MainWindow.hpp"
#include "window/PillButton.hpp"
#include "window/PreviewInspector.hpp"
#include "window/WorkspaceToolbar.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::MainWindow;

// The paths 7zz lists in `archive`, folders included.
QStringList pathsIn(const std::filesystem::path& archive) {
    // The -slt listing gives each entry a "Path = " line, so collecting those lines collects one
    // path per entry; the exit code is not checked, and a failed run shows up as a list of the
    // wrong length.
    QProcess lister;
    lister.start(QStringLiteral("7zz"),
                 {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"),
                  QString::fromStdString(archive.string())});
    lister.waitForFinished(30000);
    QStringList paths;
    for (const QString& line : QString::fromUtf8(lister.readAllStandardOutput()).split('\n')) {
        // mid(7) drops the seven characters of "Path = ", leaving only the path.
        if (line.startsWith(QStringLiteral("Path = "))) paths << line.mid(7).trimmed();
    }
    // Sorted so that a comparison with a fixed list, such as {"a.jpg", "c.jpg"}, does not depend
    // on the order 7zz prints entries in.
    paths.sort();
    return paths;
}

class DeleteConfirmationTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowTestApplication();
        window.resize(1240, 780);
        window.show();
        // Three one-byte entries, so deleting one, two or none of them gives a different count on
        // disk each time.
        archive =
            makeZip(folder.path(), "photos.zip", {{"a.jpg", "a"}, {"b.jpg", "b"}, {"c.jpg", "c"}});
        ASSERT_FALSE(archive.empty());
        ASSERT_TRUE(openAndWait(viewModel, archive));
        // The baseline every test compares with afterwards: three paths before anything is
        // deleted.
        ASSERT_EQ(pathsIn(archive).size(), 3);
    }

    // Polls until the window's delete confirmation shows a visible question. If the wait runs out,
    // it returns whatever openQuestion gave last, which may be null; callers assert on that.
    QMessageBox* question() {
        QMessageBox* box = nullptr;
        waitUntil([&] {
            box = window.deleteConfirmation().openQuestion();
            return box != nullptr && box->isVisible();
        });
        return box;
    }

    // Buttons are found by object name, "cancelDelete" or "confirmDelete", not by their text, so
    // the test clicks the same button in any language.
    void answer(QMessageBox* box, const char* button) {
        auto* choice = box->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(choice, nullptr);
        choice->click();
    }

    QApplication& application = windowTestApplication();
    TemporaryFolder folder;
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    MainWindow window{viewModel, nullptr};
    std::filesystem::path archive;
};

TEST_F(DeleteConfirmationTest, EveryWayToDeleteAsksAndCancelKeepsTheArchive) {
    // Rows 0 to 1 inclusive select a.jpg and b.jpg, which is why each question says "2 items".
    viewModel.selectDisplayedRows({{0, 1}});
    // The menu action, the toolbar's pill button, the row's context menu and the inspector's
    // button. Each must lead to the same question.
    const std::function<void()> ways[] = {
        [&] { window.action(QStringLiteral("deleteSelected"))->trigger(); },
        [&] {
            window.toolbar().findChild<app::PillButton*>(QStringLiteral("toolbarDelete"))->click();
        },
        [&] {
            QMenu* menu = window.entryList().table().contextMenuForRow(0);
            ASSERT_NE(menu, nullptr);
            for (QAction* item : menu->actions()) {
                if (item->text() == QStringLiteral("Delete")) item->trigger();
            }
            // The test deletes the context menu itself once its Delete action has been triggered.
            delete menu;
        },
        [&] {
            // Refreshed first, so the inspector shows the current selection before its delete
            // button is looked up.
            window.inspector().refresh();
            auto* remove =
                window.inspector().findChild<app::PillButton*>(QStringLiteral("deleteSelected"));
            ASSERT_NE(remove, nullptr);
            remove->click();
        },
    };
    int way = 0;
    for (const auto& startDeleting : ways) {
        // Numbers the ways 0 to 3, so a failure says which way to delete went wrong.
        SCOPED_TRACE(way++);
        // Focus goes back to the table each round, after the previous question has closed.
        window.activateWindow();
        window.entryList().table().setFocus();
        startDeleting();
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Delete 2 items from photos.zip?"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("This cannot be undone."));
        // Cancel is the default button, so pressing Enter on the question keeps the archive.
        EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelDelete"));
        answer(box, "cancelDelete");
        // The question must be gone before the next way starts, or question() could return the old
        // box.
        EXPECT_TRUE(
            waitUntil([&] { return window.deleteConfirmation().openQuestion() == nullptr; }));
        EXPECT_FALSE(viewModel.isBusy());
        EXPECT_EQ(pathsIn(archive).size(), 3);
    }
}

TEST_F(DeleteConfirmationTest, DeleteRemovesWhatWasAskedAbout) {
    // Row 1 alone is b.jpg, the middle of the three entries, so a.jpg and c.jpg should remain.
    viewModel.selectDisplayedRows({{1, 1}});
    window.action(QStringLiteral("deleteSelected"))->trigger();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete 1 item from photos.zip?"));
    answer(box, "confirmDelete");
    // Deletion runs as background work, so the archive on disk is polled until only the two
    // remaining paths are listed.
    ASSERT_TRUE(waitUntil([&] { return pathsIn(archive) == QStringList({"a.jpg", "c.jpg"}); }));
    EXPECT_TRUE(waitUntil([&] { return !viewModel.isBusy() && viewModel.listing().has_value(); }));
}

TEST_F(DeleteConfirmationTest, ASelectionChangedWhileAskingDeletesNothing) {
    viewModel.selectDisplayedRows({{0, 0}});
    window.action(QStringLiteral("deleteSelected"))->trigger();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    // The selection grows to all three rows while the question for one row is still open.
    viewModel.selectDisplayedRows({{0, 2}});
    answer(box, "confirmDelete");
    // Checked straight after the click: confirming a question about a selection that has since
    // changed starts no work at all.
    EXPECT_FALSE(viewModel.isBusy());
    EXPECT_EQ(pathsIn(archive).size(), 3);
}

TEST(DeleteQuestionTest, CountsTakeTheLanguagesPluralForms) {
    windowTestApplication();
    installTranslationPacks();
    // Kept so that the language can be restored at the end for later tests in the same process.
    const AppLanguage before = AppLanguage::current();
    AppLanguage::setCurrent(AppLanguage::en);
    EXPECT_EQ(app::DeleteConfirmation::question(1, "a.zip"),
              QStringLiteral("Delete 1 item from a.zip?"));
    // 1200 takes the plural and an English group separator: "1,200 items".
    EXPECT_EQ(app::DeleteConfirmation::question(1200, "a.zip"),
              QStringLiteral("Delete 1,200 items from a.zip?"));
    AppLanguage::setCurrent(AppLanguage::tr);
    EXPECT_EQ(app::DeleteConfirmation::question(2, "a.zip"),
              QStringLiteral("a.zip arşivinden 2 öğe silinsin mi?"));
    // Russian uses one form for 2 ("элемента") and another for 5 ("элементов"); both are checked.
    AppLanguage::setCurrent(AppLanguage::ru);
    EXPECT_EQ(app::DeleteConfirmation::question(2, "a.zip"),
              QStringLiteral("Удалить 2 элемента из a.zip?"));
    EXPECT_EQ(app::DeleteConfirmation::question(5, "a.zip"),
              QStringLiteral("Удалить 5 элементов из a.zip?"));
    AppLanguage::setCurrent(before);
}

}  // namespace
}  // namespace kelvane::testing
