// The shell around the window: menu commands enabling with the state, the key monitor's
// rules, files from the command line and from a second launch, the feedback address, and
// the busy overlay that blocks clicks until Cancel stops the operation.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QUrlQuery>
#include <fstream>
#include <thread>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "localization/AppLanguage.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/BusyOverlay.hpp"
#include "window/CommandLineFiles.hpp"
#include "window/EntryListPane.hpp"
#include "window/EntryTableView.hpp"
#include "window/FeedbackLink.hpp"
#include "window/InstanceChannel.hpp"
#include "window/KelvaneApplication.hpp"
#include "window/KeyMonitor.hpp"
#include "window/MainWindow.hpp"
#include "window/NoticeCard.hpp"
#include "window/NoticeStack.hpp"
#include "window/PillButton.hpp"
#include "window/SearchField.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::MainWindow;

// Each test gets a shown main window over a view model whose desktop calls are recorded, plus a
// helper that reads whether a named menu command is enabled.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowTestApplication();
        window.resize(1240, 780);
        window.show();
    }

    // A name with no action records a test failure and counts as disabled, so a mistyped name
    // cannot pass a check that expects a command to be off.
    bool enabled(const char* name) const {
        QAction* command = window.action(QString::fromLatin1(name));
        EXPECT_NE(command, nullptr) << name;
        return command != nullptr && command->isEnabled();
    }

    // First: every widget below needs the application.
    QApplication& application = windowTestApplication();
    // A per-test folder for the archives the tests build.
    TemporaryFolder folder;
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    // Destroyed before the view model and desktop services it was built on, by the reverse order
    // of members.
    MainWindow window{viewModel, nullptr};
};

// With nothing open, only opening and creating an archive are available.
TEST_F(ShellTest, MenuCommandsEnableAndDisableWithTheState) {
    EXPECT_TRUE(enabled("openArchive"));
    EXPECT_TRUE(enabled("createArchive"));
    for (const char* name :
         {"extractAll", "extractSelected", "testArchive", "convertArchive", "closeTab", "search",
          "selectAll", "upFolder", "addFiles", "deleteSelected"}) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    EXPECT_EQ(window.action(QStringLiteral("openArchive"))->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window.action(QStringLiteral("extractSelected"))->shortcut(),
              QKeySequence("Ctrl+Shift+E"));
    EXPECT_EQ(window.action(QStringLiteral("deleteSelected"))->shortcut(),
              QKeySequence("Ctrl+Del"));
    // upFolder has more than one shortcut; Alt+Up must be among them.
    EXPECT_TRUE(
        window.action(QStringLiteral("upFolder"))->shortcuts().contains(QKeySequence("Alt+Up")));

    const auto zip =
        makeZip(folder.path(), "menus.zip", {{"docs/readme.txt", "hello"}, {"top.txt", "top"}});
    ASSERT_FALSE(zip.empty());
    // The root of this archive shows the "docs" folder as row 0 and top.txt as row 1.
    ASSERT_TRUE(openAndWait(viewModel, zip));
    for (const char* name : {"extractAll", "testArchive", "convertArchive", "closeTab", "search",
                             "selectAll", "addFiles"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
    // With no selection, the commands that act on a selection are off.
    viewModel.setSelection({});
    EXPECT_FALSE(enabled("extractSelected"));
    EXPECT_FALSE(enabled("deleteSelected"));
    viewModel.selectDisplayedRows({{1, 1}});
    EXPECT_TRUE(enabled("extractSelected"));
    EXPECT_TRUE(enabled("deleteSelected"));
    // At the root there is nowhere to go up to; inside "docs" there is.
    EXPECT_FALSE(enabled("upFolder"));
    viewModel.navigateToFolder(QStringLiteral("docs"));
    EXPECT_TRUE(enabled("upFolder"));

    // A format that cannot be written keeps adding and deleting off.
    viewModel.showListing(syntheticListing((folder.path() / "read-only.iso").string(),
                                           {fileEntry("a.txt", 1, 1)}, false));
    viewModel.selectAllVisible();
    EXPECT_FALSE(enabled("addFiles"));
    EXPECT_FALSE(enabled("deleteSelected"));

    // Two triggers close both tabs, leaving none and bringing back the welcome screen.
    window.action(QStringLiteral("closeTab"))->trigger();
    window.action(QStringLiteral("closeTab"))->trigger();
    EXPECT_TRUE(viewModel.tabs().empty());
    EXPECT_FALSE(enabled("closeTab"));
    EXPECT_TRUE(window.isWelcomeShown());
}

// handleKey returns true when the monitor takes the key and false when it passes it on to the
// focused widget.
TEST_F(ShellTest, KeyMonitorFollowsItsRules) {
    const auto zip =
        makeZip(folder.path(), "keys.zip", {{"docs/readme.txt", "hello"}, {"top.txt", "top text"}});
    ASSERT_FALSE(zip.empty());
    ASSERT_TRUE(openAndWait(viewModel, zip));
    // The monitor is first called directly with a target widget, without being installed as an
    // event filter.
    app::KeyMonitor monitor(viewModel, &window);
    QWidget* table = &window.entryList().table();

    // Backspace at the root passes on; Return on a folder opens it.
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Backspace, {}, table));
    viewModel.selectDisplayedRows({{0, 0}});  // "docs"
    ASSERT_TRUE(viewModel.primarySelectedEntry() &&
                viewModel.primarySelectedEntry()->isDirectory());
    // Space is not taken on a folder because quick look applies to files only.
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Space, {}, table));  // no quick look for a folder
    EXPECT_TRUE(monitor.handleKey(Qt::Key_Return, {}, table));
    EXPECT_EQ(viewModel.currentFolderPath(), QStringLiteral("docs"));
    // Inside "docs", Backspace is taken and goes back to the root, whose path is empty.
    EXPECT_TRUE(monitor.handleKey(Qt::Key_Backspace, {}, table));
    EXPECT_EQ(viewModel.currentFolderPath(), QString());

    // Typing in the search field and keys with Ctrl, Alt or Meta are never taken.
    viewModel.selectDisplayedRows({{1, 1}});  // "top.txt"
    ASSERT_TRUE(viewModel.primarySelectedEntry());
    // When the search field is the target, Return and Space belong to its text and are passed on.
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Return, {}, &window.entryList().searchField()));
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Space, {}, &window.entryList().searchField()));
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Return, Qt::ControlModifier, table));
    EXPECT_FALSE(monitor.handleKey(Qt::Key_Space, Qt::AltModifier, table));
    EXPECT_FALSE(monitor.handleKey(Qt::Key_A, {}, table));
    // None of the refused keys reached quick look.
    EXPECT_TRUE(desktop.quickLookFile.isEmpty());

    // Space on a file toggles quick look, Return opens it; both once the entry is extracted.
    qApp->installEventFilter(&monitor);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !desktop.quickLookFile.isEmpty(); }));
    EXPECT_TRUE(desktop.quickLookFile.endsWith(QStringLiteral("top.txt")));
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !desktop.openedUrls.isEmpty(); }));
    EXPECT_TRUE(desktop.openedUrls.front().toLocalFile().endsWith(QStringLiteral("top.txt")));
    // Shift alone does not count as a modifier.
    viewModel.navigateToFolder(QStringLiteral("docs"));
    // Shift+Backspace is taken like plain Backspace and goes up from "docs" to the root.
    QTest::keyClick(table, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(viewModel.currentFolderPath(), QString());
    // Removed again before the test ends and the local monitor is destroyed.
    qApp->removeEventFilter(&monitor);
}

TEST_F(ShellTest, RightToLeftLanguagesMirrorTheWholeApplication) {
    for (const AppLanguage language : {AppLanguage::ar, AppLanguage::fa, AppLanguage::he}) {
        viewModel.chooseLanguage(language);
        // The layout direction is application-wide, and both the window and the entry list follow
        // it.
        EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft) << language.rawValue();
        EXPECT_TRUE(window.isRightToLeft());
        EXPECT_TRUE(window.entryList().isRightToLeft());
    }
    viewModel.chooseLanguage(AppLanguage::de);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(window.entryList().isRightToLeft());
    // The layout direction outlives this fixture's window, so the test restores the system
    // language before the next one runs.
    viewModel.followSystemLanguage();
}

// The program name and the switch with its value are dropped, the missing path is discarded, and
// only the existing file is kept; its contents are not checked.
TEST(CommandLineFilesTest, SwitchesAreDroppedAndOnlyExistingPathsKept) {
    windowTestApplication();
    TemporaryFolder folder;
    const auto zip = folder.write("a.zip", "not really a zip");
    const QList<QUrl> urls = app::CommandLineFiles::from(
        {QStringLiteral("kelvane"), QStringLiteral("-NSDocumentRevisionsDebugMode"),
         QStringLiteral("YES"), QString::fromStdString(zip.string()),
         QStringLiteral("/nonexistent/b.zip")});
    // Of the five arguments, only the existing zip becomes a URL.
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.front().toLocalFile(), QString::fromStdString(zip.string()));
}

TEST(ApplicationTest, FilesOnTheCommandLineOpenAndASecondLaunchHandsItsFilesOver) {
    windowTestApplication();
    TemporaryFolder folder;
    const auto first = makeZip(folder.path(), "first.zip", {{"one.txt", "1"}});
    const auto second = makeZip(folder.path(), "second.zip", {{"two.txt", "2"}});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // Stands in for the running instance, listening on a socket inside the test folder.
    app::InstanceChannel running(
        QString::fromStdString((folder.path() / "instance.socket").string()));
    ASSERT_TRUE(running.listen());
    app::KelvaneApplication application;
    // The switch is ignored as a file, and the one real path opens in a tab.
    application.launch({QStringLiteral("kelvane"), QStringLiteral("--verbose"),
                        QString::fromStdString(first.string())},
                       &running);
    // Opening happens asynchronously, so the test waits for a listing to appear.
    ASSERT_TRUE(waitUntil([&] { return application.viewModel().listing().has_value(); }));
    EXPECT_EQ(application.viewModel().archivePath(), QString::fromStdString(first.string()));
    EXPECT_FALSE(application.window().isWelcomeShown());
    // The archive's name in the title tells windows and tabs apart in the task bar.
    EXPECT_EQ(application.window().windowTitle(), QStringLiteral("first.zip — Kelvane"));

    // The later launch runs in its own thread: it waits for the running one to answer.
    bool handedOver = false;
    // handOver blocks for up to 5000 ms, so it runs on another thread while the main thread keeps
    // polling for the second tab.
    std::thread later([&] {
        const app::InstanceChannel launching(
            QString::fromStdString((folder.path() / "instance.socket").string()));
        handedOver = launching.handOver({QString::fromStdString(second.string())}, 5000);
    });
    const bool opened = waitUntil([&] { return application.viewModel().tabs().size() == 2; });
    // Joining before reading handedOver makes the thread's write to it visible here.
    later.join();
    EXPECT_TRUE(handedOver);
    ASSERT_TRUE(opened);
    // The handed-over archive becomes the active tab.
    EXPECT_EQ(application.viewModel().archivePath(), QString::fromStdString(second.string()));

    // Nobody listening: the launch reports it and opens its own window instead.
    const app::InstanceChannel nobody(
        QString::fromStdString((folder.path() / "none.socket").string()));
    // With no listener on the socket, handOver fails within its 200 ms limit.
    EXPECT_FALSE(nobody.handOver({}, 200));
}

// With --compress, every path after the switch is offered as a source in the create sheet, in
// command-line order.
TEST(ApplicationTest, CompressOnTheCommandLineOffersTheFilesInTheCreateSheet) {
    windowTestApplication();
    TemporaryFolder folder;
    const auto archive = makeZip(folder.path(), "kept.zip", {{"one.txt", "1"}});
    const auto plain = folder.write("notes.txt", "notes");
    app::KelvaneApplication application;
    application.launch(
        {QStringLiteral("kelvane"), QStringLiteral("--compress"),
         QString::fromStdString(archive.string()), QString::fromStdString(plain.string())},
        nullptr);
    EXPECT_TRUE(application.viewModel().showCreateSheet());
    EXPECT_EQ(application.viewModel().createSourceURLs(),
              (QStringList{QString::fromStdString(archive.string()),
                           QString::fromStdString(plain.string())}));
    // The archive among them is packed, not opened.
    EXPECT_TRUE(application.viewModel().tabs().empty());
    // Clears the sheet flag that the launch set.
    application.viewModel().setShowCreateSheet(false);
}

TEST(FeedbackLinkTest, AddressFollowsTheLanguage) {
    const QUrl portuguese = app::FeedbackLink::feedbackPage(AppLanguage::ptBR);
    ASSERT_TRUE(portuguese.isValid());
    // The path starts with the language's locale code; the Turkish case below also uses a
    // translated page name.
    EXPECT_EQ(portuguese.path(), QStringLiteral("/pt-BR/feedback"));
    const QUrlQuery query(portuguese);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Exactly four query items, in a fixed order.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], (QPair<QString, QString>{"app", "kelvane"}));
    EXPECT_EQ(items[1].first, QStringLiteral("version"));
    EXPECT_FALSE(items[1].second.isEmpty());
    EXPECT_EQ(items[2].first, QStringLiteral("os"));
    EXPECT_TRUE(items[2].second.startsWith(QStringLiteral("Linux ")));
    // The OS value has two dots after "Linux ", so it carries a three-part version.
    EXPECT_EQ(items[2].second.count(QLatin1Char('.')), 2);
    EXPECT_EQ(items[3], (QPair<QString, QString>{"source", "desktop_app"}));
    EXPECT_EQ(app::FeedbackLink::feedbackPage(AppLanguage::tr).path(),
              QStringLiteral("/tr/geri-bildirim"));
    EXPECT_EQ(app::FeedbackLink::feedbackPage(AppLanguage::de).path(),
              QStringLiteral("/de/feedback"));
}

TEST_F(ShellTest, BusyOverlayBlocksClicksAndCancelStopsTheOperation) {
    // An extraction long enough to be caught running: a large file of zeros packs small.
    const auto source = folder.path() / "zeros";
    std::filesystem::create_directories(source);
    {
        std::ofstream zeros(source / "zeros.bin", std::ios::binary);
        // A 1 MiB block written 600 times makes a 600 MiB file of zeros.
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 600; ++i)
            zeros.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    QProcess archiver;
    archiver.setWorkingDirectory(QString::fromStdString(source.string()));
    // 7zz builds a zip at the fastest level (-mx=1) with no progress indicator (-bd).
    archiver.start(
        QStringLiteral("7zz"),
        {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx=1"),
         QStringLiteral("-bd"), QString::fromStdString((folder.path() / "large.zip").string()),
         QStringLiteral("zeros.bin")});
    // Allows up to 120 s; if 7zz is missing or fails, the test stops here.
    ASSERT_TRUE(archiver.waitForFinished(120000) && archiver.exitCode() == 0);
    // Only the zip is needed from here on, so the large source goes.
    std::filesystem::remove_all(source);
    ASSERT_TRUE(openAndWait(viewModel, folder.path() / "large.zip"));
    // A notice already showing stays above the cover that comes after it.
    viewModel.showNotice(
        {QStringLiteral("Unsupported or damaged archive."), true, QStringLiteral("other.zip"), {}});
    // Starts the long extraction; the overlay appears asynchronously, hence the wait.
    viewModel.quickExtractHere(false);
    ASSERT_TRUE(waitUntil([&] { return window.busyOverlay().isVisible(); }));
    EXPECT_TRUE(viewModel.isBusy());
    ASSERT_EQ(window.notice().cards().size(), 1);
    app::NoticeCard* card = window.notice().cards().front();
    // The card's centre in window coordinates hits the card or one of its children, so the notice
    // is stacked above the cover.
    const QPoint onCard = card->mapTo(&window, card->rect().center());
    QWidget* top = window.childAt(onCard);
    EXPECT_TRUE(top == card || card->isAncestorOf(top));

    // A click on the toolbar's Open button lands on the cover.
    QWidget* open = window.findChild<QWidget*>(QStringLiteral("toolbarOpen"));
    ASSERT_NE(open, nullptr);
    // The centre of the Open button, in window coordinates, hits the overlay or one of its
    // children.
    const QPoint inWindow = open->mapTo(&window, open->rect().center());
    QWidget* hit = window.childAt(inWindow);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == &window.busyOverlay() || window.busyOverlay().isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, inWindow));
    // The click reached the cover, so no open panel was requested.
    EXPECT_EQ(desktop.openPanels, 0);
    // The cover is drawn over the toolbar too.
    const QColor coverColor = window.grab().toImage().pixelColor(
        window.findChild<QWidget*>(QStringLiteral("toolbar"))->mapTo(&window, QPoint(600, 3)));
    EXPECT_LT(coverColor.lightness(), window.palette().color(QPalette::Window).lightness() - 40);

    // Cancel stops the extraction; the wait covers the operation winding down.
    QTest::mouseClick(&window.busyOverlay().cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isBusy(); }));
    EXPECT_FALSE(window.busyOverlay().isVisible());
    // Once the cover is gone the same click reaches the button.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(desktop.openPanels, 1);
}

// The cover takes the keyboard while it stands and gives it back to where it was: hiding it
// alone would hand the keyboard to the toolbar's first button, and the next arrow key or
// Return would land there instead of in the table.
TEST_F(ShellTest, TheKeyboardComesBackToTheTableWhenTheCoverGoes) {
    ASSERT_TRUE(openAndWait(viewModel, makeZip(folder.path(), "keys.zip",
                                               {{"a.txt", "a"}, {"b.txt", "b"}})));
    // The window is activated so the table's focus request is granted.
    window.activateWindow();
    QWidget& table = window.entryList().table();
    table.setFocus();
    ASSERT_TRUE(waitUntil([&] { return table.hasFocus(); }));
    // The cover is already up when the call returns, so it is checked without waiting, along with
    // its keyboard focus.
    viewModel.runArchiveIntegrityTest();
    ASSERT_TRUE(window.busyOverlay().isVisible());
    EXPECT_TRUE(window.busyOverlay().hasFocus());
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isBusy(); }));
    QWidget* focus = QApplication::focusWidget();
    // On failure, prints the object name of whichever widget holds the focus.
    EXPECT_EQ(focus, &table) << (focus != nullptr ? focus->objectName().toStdString() : "none");
}

TEST(BusyOverlayTest, PercentageRoundsToTheNearestWhole) {
    // 0.426 is 42.6 %, which rounds to 43 %; 0 and 1 map to the ends of the range.
    EXPECT_EQ(app::BusyOverlay::percentFor(0.426), QStringLiteral("43%"));
    EXPECT_EQ(app::BusyOverlay::percentFor(0.0), QStringLiteral("0%"));
    EXPECT_EQ(app::BusyOverlay::percentFor(1.0), QStringLiteral("100%"));
}

}  // namespace
}  // namespace kelvane::testing
