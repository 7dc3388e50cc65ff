// The window over changes to an archive: F2 opens the name dialog, which refuses a taken name
// before anything runs and renames on confirm; files dropped on a folder row go into that
// folder; a changed copy's question shows with its answers and Update writes it back; the
// comparison window lists what differs; quitting with an unanswered change asks first. All on
// real archives, checked with bsdtar.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "core/engine/OperationTestSupport.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/ComparisonWindow.hpp"
#include "window/EntryListPane.hpp"
#include "window/EntryNameDialog.hpp"
#include "window/EntryTableModel.hpp"
#include "window/EntryTableView.hpp"
#include "window/MainWindow.hpp"
#include "window/QuestionStack.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::MainWindow;

// Each test gets a fresh temporary folder and a shown main window over photos.zip, which holds
// notes.txt at the root and one.txt inside the album folder; the archive is already open when the
// test body starts. Members are built in declaration order, so the application exists before any
// widget, and the view model, which keeps the desktop services, is built before the window that
// shows it and destroyed after it.
class EditingWindowTest : public ::testing::Test {
protected:
    // The window is shown at a fixed size so that layout checks such as row rectangles and label
    // heights run on real geometry; the ASSERT stops the test if the archive fails to open.
    void SetUp() override {
        window.resize(1240, 780);
        window.show();
        archive = makeZip(folder.path(), "photos.zip",
                          {{"notes.txt", "first\n"}, {"album/one.txt", "one\n"}});
        ASSERT_TRUE(openAndWait(viewModel, archive));
    }

    // Lists the archive on disk with bsdtar, one path per line, so tests check what was actually
    // written rather than what the model believes; callers search this text for substrings.
    std::string names() const {
        return runSystemTool("bsdtar", {"-tf", archive.string()}).stdoutString();
    }

    // Returns the first visible child of this type with the given object name, or nullptr when
    // none is visible, so hidden copies of a widget are passed over.
    template <class Widget>
    Widget* shown(const QString& name) const {
        for (Widget* widget : window.findChildren<Widget*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }

    // Declared first so the application exists before the temporary folder and the widgets below
    // are made.
    QApplication& application = windowTestApplication();
    TemporaryFolder folder;
    std::filesystem::path archive;
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    // Built last and destroyed first, so the window never outlives the view model it reads.
    MainWindow window{viewModel, nullptr};
};

TEST_F(EditingWindowTest, F2RenamesAfterRefusingATakenName) {
    // Selecting by id gives the rename action a target; without a selection the isEnabled check
    // below would fail.
    viewModel.setSelectionIDs({"notes.txt"});
    QAction* rename = window.action(QStringLiteral("renameEntry"));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->shortcut(), QKeySequence(Qt::Key_F2));
    ASSERT_TRUE(rename->isEnabled());
    rename->trigger();
    // Looked up by type alone, so exactly one name dialog is expected under the window; it may
    // appear only after events run, hence the wait.
    auto* dialog = window.findChild<app::EntryNameDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("notes.txt"));
    // Only the name before its extension is selected.
    EXPECT_EQ(dialog->nameField()->selectedText(), QStringLiteral("notes"));

    // "album" is the folder already in the archive, so the name is taken and refused before any
    // operation runs.
    dialog->nameField()->setText(QStringLiteral("album"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->reason()->text().contains(QStringLiteral("already exists")));
    // A slash would turn the name into a nested path, and it is refused as well.
    dialog->nameField()->setText(QStringLiteral("a/b"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->nameField()->setText(QStringLiteral("renamed.txt"));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The rename runs as a background operation: the wait ends only when it is finished and the
    // selection has moved to the new id.
    ASSERT_TRUE(waitUntil([&] {
        return !viewModel.isBusy() && viewModel.primarySelectedEntry() &&
               viewModel.primarySelectedEntry()->id() == "renamed.txt";
    }));
    EXPECT_NE(names().find("renamed.txt"), std::string::npos);
    EXPECT_EQ(names().find("notes.txt"), std::string::npos);
}

TEST_F(EditingWindowTest, FilesDroppedOnAFolderRowGoIntoThatFolder) {
    // A real file outside the archive, because the drop carries a local file URL.
    const std::filesystem::path dropped = folder.write("dropped.txt", "dropped\n");
    app::EntryTableView& table = window.findChild<app::EntryListPane*>()->table();
    // Stays at -1 if no row has the id "album", which the ASSERT below reports.
    int folderRow = -1;
    for (int row = 0; row < table.model()->rowCount(); ++row) {
        if (table.entryModel().entryAt(row)->id() == "album") folderRow = row;
    }
    ASSERT_GE(folderRow, 0);
    // The centre of the folder row's first cell, in viewport coordinates; folderAt must map that
    // point back to the folder's id.
    const QPoint at = table.visualRect(table.model()->index(folderRow, 0)).center();
    ASSERT_EQ(table.folderAt(at), std::optional<QString>(QStringLiteral("album")));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
    // Enter, move and drop are sent in this order, as a real drag sends them; the drop would be
    // refused if the enter had not been accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    // On failure the message shows the toast and the current listing, to tell a failed add apart
    // from a slow one.
    ASSERT_TRUE(waitUntil([&] { return names().find("album/dropped.txt") != std::string::npos; }))
        << viewModel.toastMessage().value_or(QString()).toStdString() << names();
    // The file can be in the archive while the reload is still running, so busy is awaited before
    // the folder is checked; the view ends inside album.
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isBusy(); }));
    EXPECT_EQ(viewModel.currentFolderPath(), QStringLiteral("album"));
}

TEST_F(EditingWindowTest, AChangedCopyAsksAndUpdateWritesItBack) {
    // Opening a single entry extracts a copy and hands its URL to the desktop services, which
    // record it instead of launching an application.
    viewModel.openEntryDirectly(*viewModel.listing()->tree()->entry("notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return !desktop.openedUrls.isEmpty(); }));
    const std::string copy = desktop.openedUrls.back().toLocalFile().toStdString();
    { std::ofstream(copy, std::ios::trunc) << "edited in another application\n"; }
    auto* questions = window.findChild<app::QuestionStack*>();
    ASSERT_NE(questions, nullptr);
    ASSERT_TRUE(waitUntil([&] { return questions->isVisible(); }));
    auto* text = questions->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Update photos.zip with the changed notes.txt?"));
    // The whole question shows: the label has the height its text needs at its width.
    QCoreApplication::processEvents();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_TRUE(questions->rect().contains(text->geometry().translated(text->parentWidget()->pos())));
    // Still whole when its font grows after it was placed (as a style polishing it does).
    QFont larger = text->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    text->setFont(larger);
    QCoreApplication::processEvents();
    // Events are processed twice so that work posted while handling the first pass also runs
    // before the size is measured again.
    QCoreApplication::processEvents();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_TRUE(questions->rect().contains(text->geometry().translated(text->parentWidget()->pos())));
    // "answer0" is the first answer button of the question.
    auto* update = questions->findChild<QPushButton*>(QStringLiteral("answer0"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), QStringLiteral("Update"));
    QTest::mouseClick(update, Qt::LeftButton);
    // bsdtar -xOf writes the entry's content to standard output, so this compares the bytes stored
    // in the archive.
    ASSERT_TRUE(waitUntil([&] {
        return runSystemTool("bsdtar", {"-xOf", archive.string(), "notes.txt"}).stdoutString() ==
               "edited in another application\n";
    }));
    EXPECT_FALSE(questions->isVisible());
}

TEST_F(EditingWindowTest, QuittingWithAnUnansweredChangeAsksFirst) {
    viewModel.openEntryDirectly(*viewModel.listing()->tree()->entry("notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return !desktop.openedUrls.isEmpty(); }));
    const std::string copy = desktop.openedUrls.back().toLocalFile().toStdString();
    { std::ofstream(copy, std::ios::trunc) << "not yet written back\n"; }
    // Waits until the view model has turned the edited copy into a question; closing before that
    // would not be held back.
    ASSERT_TRUE(waitUntil([&] { return !viewModel.questions().empty(); }));
    // close() returns false when the close is refused, and the window stays shown.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    QMessageBox* box = nullptr;
    // The question box may appear only after close() has returned, so it is found by object name
    // and polled.
    ASSERT_TRUE(waitUntil([&] {
        box = window.findChild<QMessageBox*>(QStringLiteral("changedCopiesQuestion"));
        return box != nullptr && box->isVisible();
    }));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("notes.txt (photos.zip)")));
    // Discarding lets the close go ahead, after which no unanswered change is left.
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("discardChanges")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(viewModel.unansweredChanges().empty());
}

TEST_F(EditingWindowTest, TheComparisonWindowListsWhatDiffers) {
    // Against photos.zip: notes.txt is longer, extra.txt is new and the album folder with its file
    // is missing.
    const auto other = makeZip(folder.path(), "other.zip",
                               {{"notes.txt", "first, but longer\n"}, {"extra.txt", "x\n"}});
    // Remembered before other.zip opens and becomes the active tab.
    const QUuid first = *viewModel.activeTabID();
    ASSERT_TRUE(openAndWait(viewModel, other));
    // photos.zip is made active again and compared with tabs()[1], the tab other.zip opened in, so
    // photos.zip is the side the differences are counted from.
    viewModel.switchToTab(first);
    viewModel.compareWithTab(viewModel.tabs()[1].id);
    auto* comparison = window.findChild<app::ComparisonWindow*>();
    ASSERT_NE(comparison, nullptr);
    ASSERT_TRUE(waitUntil([&] { return comparison->isVisible(); }));
    // Each row is read as kind and path from its first two columns, for example "Added extra.txt".
    QStringList rows;
    for (int i = 0; i < comparison->rows()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = comparison->rows()->topLevelItem(i);
        rows.push_back(item->text(0) + QLatin1Char(' ') + item->text(1));
    }
    // The exact order is part of the check: both removed paths, with the folder written with a
    // trailing slash, then the added file, then the changed one.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Removed album/"), QStringLiteral("Removed album/one.txt"),
                                 QStringLiteral("Added extra.txt"),
                                 QStringLiteral("Size changed notes.txt")}));
    EXPECT_EQ(comparison->summary()->text(), QStringLiteral("Differences: 4"));
    // Rejecting the window also clears the comparison held by the view model.
    comparison->reject();
    EXPECT_FALSE(viewModel.comparison().has_value());
}

}  // namespace
}  // namespace kelvane::testing
