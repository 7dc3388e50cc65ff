// The window as people use it: the progress bar keeps up with its percentage, a language or
// appearance switch reaches every sheet, menus and counts read right, rows, counts and
// columns are not cut, tabs stay reachable, everything is reachable from the keyboard, and
// what users of other archive managers expect is there (recent archives, a column chooser,
// an About box, password fields that show what was typed and ask for it twice).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <fstream>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "localization/AppLanguage.hpp"
#include "localization/S.hpp"
#include "platform/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/ArchiveOptionsEditor.hpp"
#include "window/ArchiveTabStrip.hpp"
#include "window/BusyOverlay.hpp"
#include "window/ChipButton.hpp"
#include "window/ConvertArchiveSheet.hpp"
#include "window/CreateArchiveSheet.hpp"
#include "window/DragOutController.hpp"
#include "window/EntryListPane.hpp"
#include "window/EntryTableModel.hpp"
#include "window/EntryTableView.hpp"
#include "window/ExtractSheet.hpp"
#include "window/FolderTreeSidebar.hpp"
#include "window/FolderTreeView.hpp"
#include "window/KeyMonitor.hpp"
#include "window/MainWindow.hpp"
#include "window/PasswordField.hpp"
#include "window/PasswordSheet.hpp"
#include "window/PillButton.hpp"
#include "window/PlatformText.hpp"
#include "window/PreviewInspector.hpp"
#include "window/QuickLookWindow.hpp"
#include "window/SearchField.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::MainWindow;

// Turns the std::string results of S and similar helpers into QString for comparison with widget
// text.
QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Each test gets a fresh window, view model, recording desktop services and temporary folder.
// Members are built in declaration order: the view model needs `desktop` and the window needs
// `viewModel`, so moving these lines would hand over unbuilt objects.
class WindowUseTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test so the German texts are available when a test
    // switches language.
    static void SetUpTestSuite() { installTranslationPacks(); }

    // By the time this runs the window already exists, because member initializers run first. Here
    // it is only sized and shown so layout and painting take place.
    void SetUp() override {
        windowTestApplication();
        window.resize(1240, 780);
        window.show();
    }
    // Later tests compare widget text against English literals, so every test ends back on English
    // whatever it chose.
    void TearDown() override { viewModel.chooseLanguage(AppLanguage::en); }

    template <class T = QWidget>
    T* find(const char* name) const {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    // Shows one folder holding two files and one top-level file. syntheticListing marks the
    // archive solid, which is what the solid-file checks rely on.
    void showSolid(bool modifiable = false) {
        viewModel.showListing(syntheticListing(
            "/nowhere/photos.7z",
            {folderEntry("group_00"), fileEntry("group_00/set_00.txt", 101'000'000, 236'500'000),
             fileEntry("group_00/set_01.txt", 2'000, 0), fileEntry("top.txt", 10, 0)},
            modifiable));
    }

    // Initialized before the other members, so the QApplication exists before any widget below is
    // constructed; a call in SetUp would come too late.
    QApplication& application = windowTestApplication();
    TemporaryFolder folder;
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    MainWindow window{viewModel, nullptr};
};

// A recorder of the values a progress bar was painted with.
class PaintRecorder final : public QObject {
public:
    // The filter is installed on the bar itself, so every paint of the bar passes through
    // eventFilter.
    explicit PaintRecorder(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    std::vector<int> painted;

protected:
    // Records the bar's value at each paint and returns false, so the paint still goes ahead
    // normally.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && event->type() == QEvent::Paint) painted.push_back(bar_->value());
        return false;
    }

private:
    QProgressBar* bar_;
};

// Builds its own window without the fixture, so the language packs and fixture teardown play no
// part.
TEST(BusyBarTest, TheBarIsPaintedWithEveryPercentageShown) {
    windowTestApplication();
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    MainWindow window{viewModel, nullptr};
    window.resize(1240, 780);
    window.show();
    app::BusyOverlay& overlay = window.busyOverlay();
    overlay.show();
    overlay.raise();
    QProgressBar* bar = overlay.progressBar();
    PaintRecorder recorder(bar);
    // A slow 7z extraction reports in small steps; each percentage shown is also drawn.
    for (double fraction = 0.10; fraction <= 0.49; fraction += 0.007) {
        // The loop covers about 56 values, from 0.10 up to about 0.485. After each step,
        // processEvents lets the repaint happen. The last painted value must equal the bar's
        // current value, which shows the bar was redrawn with the new percentage rather than left
        // stale.
        overlay.showProgress(fraction);
        QApplication::processEvents();
        ASSERT_FALSE(recorder.painted.empty());
        EXPECT_EQ(recorder.painted.back(), bar->value()) << fraction;
        // percentFor turns the fraction into the text the overlay should show, and percentText
        // must contain it.
        EXPECT_EQ(overlay.percentText().contains(app::BusyOverlay::percentFor(fraction)), true);
    }
}

// German is chosen only after the listing is on screen. Each text is compared with S's output for
// the current language and also with the English literal, which proves it really changed. The
// sheets are found as children even though none of them is open.
TEST_F(WindowUseTest, LanguageReachesSheetsOptionsAndTheRootRow) {
    showSolid();
    viewModel.chooseLanguage(AppLanguage::de);
    auto* create = window.findChild<app::CreateArchiveSheet*>();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->windowTitle(), qtext(S::createSheetTitle()));
    EXPECT_NE(create->windowTitle(), QStringLiteral("Create New Archive"));
    EXPECT_EQ(create->addItemsButton()->text(), qtext(S::addMoreItems()));
    EXPECT_EQ(create->options()->passwordField()->placeholderText(),
              qtext(S::t("Password", "Parola")));
    EXPECT_EQ(create->options()->compressionPicker()->itemText(0),
              qtext(S::compressionLabel(CompressionLevel::allCases()[0])));
    auto* extract = window.findChild<app::ExtractSheet*>();
    ASSERT_NE(extract, nullptr);
    EXPECT_EQ(extract->chooseFolderButton()->text(), qtext(S::chooseFolder()));
    EXPECT_EQ(extract->revealToggle()->text(), app::PlatformText::revealInFileManagerWhenDone());
    auto* password = window.findChild<app::PasswordSheet*>();
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->hint()->text(), qtext(S::passwordPromptHint()));
    // The sidebar's root row reads in the language chosen after the archive was read.
    const auto* tree = window.findChild<app::FolderTreeView*>();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), qtext(S::rootFolderName()));
    EXPECT_NE(tree->model()->index(0, 0).data().toString(), QStringLiteral("Archive Root"));
}

// In Qt action and button text "&&" stands for one visible "&", while a single "&" marks the
// mnemonic letter, as in "&Archive".
TEST_F(WindowUseTest, MenusAndCountsReadAsWritten) {
    EXPECT_EQ(window.action(QStringLiteral("sendFeedback"))->text(),
              QStringLiteral("Send Feedback && Ideas…"));
    EXPECT_EQ(window.action(QStringLiteral("search"))->text(),
              app::PlatformText::searchPlaceholder());
    bool archiveMenuHasMnemonic = false;
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->text() == QStringLiteral("&Archive")) archiveMenuHasMnemonic = true;
    }
    EXPECT_TRUE(archiveMenuHasMnemonic);
    // A "&" in a button's text is shown, not taken for a shortcut mark.
    auto* convert = window.findChild<app::ConvertArchiveSheet*>();
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->convertButton()->text(), QStringLiteral("Convert && Save…"));
    // The count 1 selects the singular form "1 item". The count 2000 uses the plural form with
    // grouping, giving "2,000 matches".
    EXPECT_EQ(qtext(S::countText("%d items", "%d öğe", "1 item", 1)), QStringLiteral("1 item"));
    EXPECT_EQ(qtext(S::countText("%d matches", "%d sonuç", "1 match", 1)),
              QStringLiteral("1 match"));
    EXPECT_EQ(qtext(S::countText("%d matches", "%d sonuç", "1 match", 2000)),
              QStringLiteral("2,000 matches"));

    viewModel.showListing(syntheticListing(
        "/nowhere/search.zip", {folderEntry("group_00"), fileEntry("group_00/x.txt", 1, 1)}));
    viewModel.updateSearchQuery(QStringLiteral("x"));
    // The search result is waited for instead of read at once, because the displayed entries are
    // not checked straight after the query changes.
    ASSERT_TRUE(waitUntil([&] { return viewModel.displayedEntries().size() == 1; }));
    auto* trailing = find<QWidget>("filterTrailing");
    ASSERT_NE(trailing, nullptr);
    // The count is never cut: it keeps at least its text's width.
    EXPECT_GE(trailing->width(),
              QFontMetrics(trailing->font()).horizontalAdvance(QStringLiteral("1 match")));
    // The path line under a search result has room for its underscores.
    const int rowHeight = window.entryList().table().verticalHeader()->defaultSectionSize();
    EXPECT_GE(rowHeight, app::EntryTableView::relativePathRowHeight());
}

// In a solid archive the per-file packed size and ratio read "—". The inspector's Packed value
// carries a solid-block tooltip and it has no Saved row.
TEST_F(WindowUseTest, SolidFilesShowNoSavingOfTheirOwn) {
    showSolid();
    viewModel.navigateToFolder(QStringLiteral("group_00"));
    const QAbstractItemModel* rows = window.entryList().table().model();
    ASSERT_EQ(rows->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(rows->index(row, app::EntryTableModel::packed).data().toString(),
                  QStringLiteral("—"));
        EXPECT_EQ(rows->index(row, app::EntryTableModel::ratio).data().toString(),
                  QStringLiteral("—"));
    }
    viewModel.selectDisplayedRows({{0, 0}});
    // refresh is called directly so the inspector shows the new selection without waiting for
    // events.
    window.inspector().refresh();
    const auto* packed =
        window.inspector().content()->findChild<QWidget*>(QStringLiteral("meta_Packed"));
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(packed->findChild<QLabel*>(QStringLiteral("metaValue"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Solid block starting here: ")));
    EXPECT_EQ(window.inspector().content()->findChild<QWidget*>(QStringLiteral("meta_Saved")),
              nullptr);
}

// At a width of 1020 the name column must still get at least 140 px. It stays at least 140 px
// after the Modified column is widened to 600, with the overflow taken by a horizontal scroll bar.
TEST_F(WindowUseTest, TheNameColumnTakesTheRoomAndIsNeverCrushed) {
    window.resize(1020, 650);
    showSolid();
    QApplication::processEvents();
    app::EntryTableView& table = window.entryList().table();
    QHeaderView* header = table.horizontalHeader();
    EXPECT_EQ(header->sectionResizeMode(app::EntryTableModel::name), QHeaderView::Interactive);
    EXPECT_GE(header->sectionSize(app::EntryTableModel::name), 140);
    // Wider columns beside it: the name keeps its minimum and the table scrolls sideways.
    header->resizeSection(app::EntryTableModel::modified, 600);
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(app::EntryTableModel::name), 140);
    EXPECT_NE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WindowUseTest, TabsStayReachableAndTellArchivesApart) {
    const auto first = folder.path() / "a";
    const auto second = folder.path() / "b";
    // Tabs 0 and 1 share the name "same.zip" but lie in folders a and b. Tabs 2 to 7 have long
    // names in folder a, which makes the strip wider than the window so scrolling matters.
    for (int i = 0; i < 8; ++i) {
        const std::string name =
            i < 2 ? "same.zip" : "archive-with-a-rather-long-name-" + std::to_string(i) + ".zip";
        const std::string where = (i == 1 ? second : first).string() + "/" + name;
        viewModel.showListing(syntheticListing(where, {fileEntry("x.txt", 1, 1)}));
    }
    ASSERT_EQ(viewModel.tabs().size(), 8U);
    ASSERT_TRUE(window.isTabStripShown());
    // Chips of earlier rebuilds go at the next return to the event loop; the scroll to the
    // active one is queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QApplication::processEvents();
    // The active (last) tab is in view.
    auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("tabScroller"));
    ASSERT_NE(scroller, nullptr);
    const QList<QWidget*> chips =
        window.tabStrip().findChildren<QWidget*>(QStringLiteral("tabChip"));
    ASSERT_EQ(chips.size(), 8);
    QWidget* active = chips.back();
    // Maps the chip's rectangle into viewport coordinates; intersecting the viewport means at
    // least part of it is visible.
    const QRect inView(active->mapTo(scroller->viewport(), QPoint(0, 0)), active->size());
    EXPECT_TRUE(scroller->viewport()->rect().intersects(inView));
    // Same names: told apart by their folders.
    QStringList titles;
    for (auto* button :
         window.tabStrip().findChildren<app::PillButton*>(QStringLiteral("tabSwitch"))) {
        titles << button->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("same.zip — a")));
    EXPECT_TRUE(titles.contains(QStringLiteral("same.zip — b")));
    // The wheel scrolls the strip sideways.
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    const int before = scroller->horizontalScrollBar()->value();
    QWheelEvent wheel(QPointF(10, 10), window.tabStrip().mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window.tabStrip(), &wheel);
    EXPECT_LT(scroller->horizontalScrollBar()->value(), before);
    // The window's title names the archive shown.
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(".zip — Kelvane")));
    // Middle click closes a tab.
    QTest::mouseClick(chips.front(), Qt::MiddleButton, {}, QPoint(3, 3));
    EXPECT_EQ(viewModel.tabs().size(), 7U);
}

TEST_F(WindowUseTest, EverythingIsReachableFromTheKeyboard) {
    showSolid(true);
    app::EntryTableView& table = window.entryList().table();
    // Tab must move focus out of the table rather than step between cells, so the rest of the
    // window stays reachable.
    EXPECT_FALSE(table.tabKeyNavigation());
    auto* tree = window.findChild<app::FolderTreeView*>();
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->focusPolicy() & Qt::TabFocus, 0);
    // Return on a folder of the tree opens it.
    tree->setFocus();
    tree->setCurrentIndex(tree->model()->index(1, 0));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(viewModel.currentFolderPath(), QStringLiteral("group_00"));
    // Goes back to the root so the next steps start from the top folder.
    viewModel.navigateToFolder(QString());
    // Shift+F10 opens the context menu of the current row.
    table.setFocus();
    table.setCurrentIndex(table.model()->index(1, 0));
    QTest::keyClick(&table, Qt::Key_F10, Qt::ShiftModifier);
    // lastContextMenu exposes the menu Shift+F10 opened; it is closed so it does not stay open
    // over later steps.
    ASSERT_NE(table.lastContextMenu(), nullptr);
    table.lastContextMenu()->close();
    // Alt+Up at the top changes nothing.
    viewModel.setSelection({});
    QTest::keyClick(&table, Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(viewModel.selectedEntryIDs().empty());
    // Escape clears the search.
    auto* search = find<app::SearchField>("searchField");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("set"));
    // Typed text reaches the query at once, which is why there is no wait before this check.
    ASSERT_EQ(viewModel.searchQuery(), QStringLiteral("set"));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(viewModel.searchQuery().isEmpty());
}

TEST_F(WindowUseTest, RecentArchivesColumnsAboutAndPasswordFields) {
    // A real archive is opened, because the recent list is filled from archives that were actually
    // opened.
    const auto zip = makeZip(folder.path(), "recent.zip", {{"a.txt", "a"}});
    ASSERT_TRUE(openAndWait(viewModel, zip));
    auto* recent = window.findChild<QMenu*>(QStringLiteral("openRecentMenu"));
    ASSERT_NE(recent, nullptr);
    // The recent menu fills itself when it is about to show, so that signal is emitted by hand
    // before its actions are read.
    emit recent->aboutToShow();
    ASSERT_GE(recent->actions().size(), 3);
    EXPECT_EQ(recent->actions().front()->text(), QStringLiteral("recent.zip"));
    QAction* clear = window.findChild<QAction*>(QStringLiteral("clearRecent"));
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(viewModel.recentArchiveURLs().isEmpty());

    // The column chooser hides a column and remembers it.
    app::EntryTableView& table = window.entryList().table();
    QMenu* columns = table.columnMenu();
    QAction* ratio =
        columns->findChild<QAction*>(QStringLiteral("column_%1").arg(app::EntryTableModel::ratio));
    ASSERT_NE(ratio, nullptr);
    // Unchecking hides the column at once and stores ["ratio"] under hiddenColumnsKey. It is
    // checked again afterwards so the column is back before the test moves on.
    ratio->setChecked(false);
    EXPECT_TRUE(table.horizontalHeader()->isSectionHidden(app::EntryTableModel::ratio));
    const auto hidden = UserDefaults::standard().stringArray(app::EntryTableView::hiddenColumnsKey);
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(*hidden, std::vector<std::string>{"ratio"});
    ratio->setChecked(true);
    delete columns;

    window.action(QStringLiteral("about"))->trigger();
    auto* about = window.findChild<QMessageBox*>(QStringLiteral("aboutBox"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QStringLiteral("Kelvane")));
    about->close();

    // Passwords: a word as placeholder, an eye that shows them, and a second field that must
    // match before an encrypted archive is made.
    viewModel.setCreateSourceURLs({QString::fromStdString(zip.string())});
    viewModel.setShowCreateSheet(true);
    auto* create = window.findChild<app::CreateArchiveSheet*>();
    ASSERT_NE(create, nullptr);
    create->options()->formatChip(ArchiveCreateFormat::sevenZ)->click();
    app::PasswordField* password = create->options()->passwordField();
    EXPECT_FALSE(password->placeholderText().contains(QStringLiteral("•")));
    QTest::keyClicks(password, QStringLiteral("secret"));
    EXPECT_FALSE(create->createButton()->isEnabled());
    // "secreT" differs from "secret" only in case, which still counts as a mismatch: Create stays
    // disabled and the mismatch note shows. Retyping the exact word enables Create.
    QTest::keyClicks(create->options()->confirmationField(), QStringLiteral("secreT"));
    EXPECT_FALSE(create->createButton()->isEnabled());
    EXPECT_TRUE(create->options()->mismatchNote()->isVisible());
    create->options()->confirmationField()->clear();
    QTest::keyClicks(create->options()->confirmationField(), QStringLiteral("secret"));
    EXPECT_TRUE(create->createButton()->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // One reveal toggle switches both the password and its confirmation to plain text.
    password->revealToggle()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(create->options()->confirmationField()->echoMode(), QLineEdit::Normal);
    viewModel.setShowCreateSheet(false);
}

TEST_F(WindowUseTest, SymbolsPagesAndTextsShowWhatTheyHold) {
    // The password sheet's lock is Kelvane's own symbol, not the style's warning triangle.
    auto* password = window.findChild<app::PasswordSheet*>();
    ASSERT_NE(password, nullptr);
    QLabel* lock = nullptr;
    for (QLabel* label : password->findChildren<QLabel*>()) {
        // The lock is found by its sheetSymbol property. Its image must differ from the style's
        // warning icon drawn at the same size.
        if (label->property("sheetSymbol").toString() == QStringLiteral("lock.shield.fill"))
            lock = label;
    }
    ASSERT_NE(lock, nullptr);
    const int side = lock->pixmap().width();
    EXPECT_NE(lock->pixmap().toImage(), QApplication::style()
                                            ->standardIcon(QStyle::SP_MessageBoxWarning)
                                            .pixmap(side, side)
                                            .toImage());
    // The inspector's eye.
    const auto* eye = window.inspector().findChild<QLabel*>(QStringLiteral("titleSymbol"));
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(eye->pixmap().isNull());

    // A landscape PDF keeps its shape; a long path wraps without invisible break marks.
    QByteArray wide;
    {
        QBuffer buffer(&wide);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        painter.drawText(QRect(0, 0, 1000, 400), Qt::AlignCenter, QStringLiteral("wide"));
    }
    const std::string longFolder = "a-rather-long-folder-name/with-another-long-folder-inside/";
    const auto zip =
        makeZip(folder.path(), "pages.zip", {{longFolder + "wide.pdf", wide.toStdString()}});
    ASSERT_TRUE(openAndWait(viewModel, zip));
    // The trailing "/" is dropped, because folder paths are given without one, e.g.
    // "a-rather-long-folder-name/with-another-long-folder-inside".
    viewModel.navigateToFolder(QString::fromStdString(longFolder.substr(0, longFolder.size() - 1)));
    viewModel.selectDisplayedRows({{0, 0}});
    // The preview appears later, and the inspector only rebuilds on refresh, so refresh is called
    // on every poll until the previewPdf widget shows up.
    ASSERT_TRUE(waitUntil([&] {
        window.inspector().refresh();
        return window.inspector().content()->findChild<QWidget*>(QStringLiteral("previewPdf")) !=
               nullptr;
    }));
    const QWidget* pdf =
        window.inspector().content()->findChild<QWidget*>(QStringLiteral("previewPdf"));
    const QLabel* page = pdf->findChild<QLabel*>();
    ASSERT_NE(page, nullptr);
    // A landscape page must render wider than tall.
    EXPECT_GT(page->pixmap().width(), page->pixmap().height());
    const auto* pathRow =
        window.inspector().content()->findChild<QWidget*>(QStringLiteral("meta_Path"));
    ASSERT_NE(pathRow, nullptr);
    const QString shownPath = pathRow->findChild<QLabel*>(QStringLiteral("metaValue"))->text();
    // The path must wrap with real newlines and no zero-width spaces. Taking the newlines out must
    // give back exactly the path inside the archive.
    EXPECT_FALSE(shownPath.contains(QChar(0x200B)));
    EXPECT_TRUE(shownPath.contains(QLatin1Char('\n')));
    EXPECT_EQ(QString(shownPath).remove(QLatin1Char('\n')),
              QString::fromStdString(longFolder + "wide.pdf"));

    // Quick look decodes Latin-1 as the inspector does, and opens over the window.
    const auto latin = folder.write("latin.txt", std::string("caf\xe9 cr\xe8me"));
    app::QuickLookWindow look(&window);
    look.showFile(QString::fromStdString(latin.string()));
    auto* text = look.findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("café crème")));
    // Being centred over the window means the two frame centres lie within 4 px of each other in
    // Manhattan distance.
    EXPECT_LE((look.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(),
              4);
    look.close();
}

// A single item gives a picture wider than tall, and a second item widens it further. More than
// half the pixels must be drawn, and an empty list gives a null pixmap.
TEST(DragPictureTest, TheDragCarriesAPictureOfWhatIsDragged) {
    windowTestApplication();
    TemporaryFolder folder;
    const auto one = folder.write("holiday.jpg", "jpg");
    const auto two = folder.write("notes.txt", "txt");
    const QPixmap single = app::DragOutController::dragPicture(
        {QString::fromStdString(one.string())}, QApplication::palette());
    const QPixmap several = app::DragOutController::dragPicture(
        {QString::fromStdString(one.string()), QString::fromStdString(two.string())},
        QApplication::palette());
    ASSERT_FALSE(single.isNull());
    EXPECT_GT(single.width(), single.height());
    // "+1" for the second item makes the picture wider.
    EXPECT_GT(several.width(), single.width());
    // Not blank: the symbol and the name are drawn.
    const QImage image = single.toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Counts every pixel with any opacity, so only fully transparent pixels count as blank.
        for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, image.width() * image.height() / 2);
    EXPECT_TRUE(app::DragOutController::dragPicture({}, QApplication::palette()).isNull());
}

}  // namespace
}  // namespace kelvane::testing
