/*
 * Builds the main window: a toolbar, a tab row shown only for two or more tabs, and a stacked body
 * that switches between the welcome view and the browsing panes, with overlays, sheets and menus
 * on top. All state lives in the state object; the window listens to its signals and refreshes
 * layout, command states, the title and the texts. Menu actions are created in buildMenus and
 * found again by object name through action(), so the names used in buildMenus, retranslate and
 * refreshCommands must match. The constructor's order matters: the actions must exist before
 * retranslate and refreshCommands run, and the overlays are raised last so they stack above the
 * panes.
 */
#include "window/MainWindow.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "platform/UserDefaults.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DragOutStager.hpp"
#include "window/AppearanceController.hpp"
#include "window/ArchiveTabStrip.hpp"
#include "window/BusyOverlay.hpp"
#include "window/ChangedCopiesQuestion.hpp"
#include "window/CommentDialog.hpp"
#include "window/ComparisonWindow.hpp"
#include "window/ConvertArchiveSheet.hpp"
#include "window/CreateArchiveSheet.hpp"
#include "window/DeleteConfirmation.hpp"
#include "window/DragOutController.hpp"
#include "window/EntryListPane.hpp"
#include "window/EntryNameDialog.hpp"
#include "window/EntryTableView.hpp"
#include "window/ExtractSheet.hpp"
#include "window/FeedbackLink.hpp"
#include "window/FolderTreeSidebar.hpp"
#include "window/LanguageMenu.hpp"
#include "window/NoticeStack.hpp"
#include "window/OverwriteQuestionSheet.hpp"
#include "window/PasswordSheet.hpp"
#include "window/PillButton.hpp"
#include "window/PlatformText.hpp"
#include "window/PreviewInspector.hpp"
#include "window/QuestionStack.hpp"
#include "window/SheetParts.hpp"
#include "window/WelcomeView.hpp"
#include "window/WindowDropHandler.hpp"
#include "window/WindowStyle.hpp"
#include "window/WorkspaceStatusBar.hpp"
#include "window/WorkspaceToolbar.hpp"

namespace kelvane::app {

namespace {

// A plain one-pixel frame line; every divider shares the "divider" object name.
QFrame* line(Qt::Orientation orientation, QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName(QStringLiteral("divider"));
    return divider;
}

}  // namespace

// tabStrip_ is created without a parent and taken over by the scroll area's setWidget below; busy_
// and notice_ start null and are built after all the panes.
MainWindow::MainWindow(ArchiveViewModel& viewModel, AppearanceController* appearance,
                       QWidget* parent)
    : QMainWindow(parent),
      viewModel_(viewModel),
      appearance_(appearance),
      content_(new QWidget(this)),
      toolbar_(new WorkspaceToolbar(viewModel, content_)),
      tabScroller_(new QScrollArea(content_)),
      tabDivider_(line(Qt::Horizontal, content_)),
      tabStrip_(new ArchiveTabStrip(viewModel)),
      body_(new QStackedWidget(content_)),
      welcome_(new WelcomeView(viewModel, body_)),
      browsing_(new QWidget(body_)),
      sidebar_(new FolderTreeSidebar(viewModel, browsing_)),
      sidebarDivider_(line(Qt::Vertical, browsing_)),
      entryList_(new EntryListPane(viewModel, browsing_)),
      inspectorDivider_(line(Qt::Vertical, browsing_)),
      inspector_(new PreviewInspector(viewModel, browsing_)),
      statusBar_(new WorkspaceStatusBar(viewModel, browsing_)),
      busy_(nullptr),
      notice_(nullptr),
      deleteConfirmation_(new DeleteConfirmation(viewModel, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Kelvane — by Tessaloom"));
    setMinimumSize(1020, 650);
    resize(kDefaultWidth, kDefaultHeight);
    setCentralWidget(content_);
    content_->setObjectName(QStringLiteral("content"));

    // Toolbar, line, tab row, tab divider and body, top to bottom, with no margins or spacing; the
    // body takes all spare height.
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(line(Qt::Horizontal, content_));
    // With widgetResizable the strip is at least as wide as the viewport; both scroll bars stay
    // hidden, and the strip is scrolled only in code (ensureWidgetVisible and the wheel deltas
    // below).
    tabScroller_->setWidget(tabStrip_);
    tabScroller_->setWidgetResizable(true);
    tabScroller_->setFrameShape(QFrame::NoFrame);
    tabScroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed to the strip's height, so the row does not grow when the strip's contents change.
    tabScroller_->setFixedHeight(ArchiveTabStrip::kHeight);
    tabScroller_->setObjectName(QStringLiteral("tabScroller"));
    // Beside the strip: every tab in a menu, for when they do not all fit.
    tabRow_ = new QWidget(content_);
    auto* tabRowLayout = new QHBoxLayout(tabRow_);
    tabRowLayout->setContentsMargins(0, 0, 8, 0);
    tabRowLayout->setSpacing(0);
    tabRowLayout->addWidget(tabScroller_, 1);
    // A 24-pixel square, borderless icon button with no horizontal padding.
    allTabs_ = new PillButton(tabRow_);
    allTabs_->setObjectName(QStringLiteral("allTabs"));
    allTabs_->setSymbol(QStringLiteral("chevron.down"));
    allTabs_->setLook(PillButton::Look::quiet);
    PillButton::Metrics allTabsMetrics;
    allTabsMetrics.height = 24;
    allTabsMetrics.fixedWidth = 24;
    allTabsMetrics.paddingX = 0;
    allTabsMetrics.iconSize = 11;
    allTabsMetrics.border = false;
    allTabs_->setMetrics(allTabsMetrics);
    connect(allTabs_, &PillButton::clicked, this, &MainWindow::showAllTabs);
    tabRowLayout->addWidget(allTabs_);
    connect(tabStrip_, &ArchiveTabStrip::activeChipPlaced, this, [this](QWidget* chip) {
        // The strip takes its new width now (the scroll area would, later), so that the
        // chip's place and the scroll range are the new ones.
        tabStrip_->layout()->activate();
        // The width is the larger of the viewport and the strip's wanted width, so a few tabs fill
        // the row and many overflow into the scroll range.
        tabStrip_->resize(
            std::max(tabScroller_->viewport()->width(), tabStrip_->sizeHint().width()),
            tabScroller_->viewport()->height());
        // Keeps 24 pixels between the active chip and the scroll area's edge where possible.
        tabScroller_->ensureWidgetVisible(chip, 24, 0);
    });
    connect(tabStrip_, &ArchiveTabStrip::scrollRequested, this, [this](int delta) {
        QScrollBar* bar = tabScroller_->horizontalScrollBar();
        // Half the delta, reversed: a delta of 120 moves the bar 60 pixels back, and a negative
        // delta moves it forward.
        bar->setValue(bar->value() - delta / 2);
    });
    column->addWidget(tabRow_);
    column->addWidget(tabDivider_);
    column->addWidget(body_, 1);

    // Welcome is added before browsing; refreshLayout picks between them by widget, not by index.
    body_->addWidget(welcome_);
    body_->addWidget(browsing_);
    auto* browsingColumn = new QVBoxLayout(browsing_);
    browsingColumn->setContentsMargins(0, 0, 0, 0);
    browsingColumn->setSpacing(0);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(sidebar_);
    panes->addWidget(sidebarDivider_);
    // Only the entry list stretches; the sidebar and inspector keep their own widths.
    panes->addWidget(entryList_, 1);
    panes->addWidget(inspectorDivider_);
    panes->addWidget(inspector_);
    browsingColumn->addLayout(panes, 1);
    browsingColumn->addWidget(line(Qt::Horizontal, browsing_));
    browsingColumn->addWidget(statusBar_);

    // Over everything: the busy cover, and above it the notice.
    busy_ = new BusyOverlay(viewModel_, content_);
    notice_ = new NoticeStack(viewModel_, content_);
    // The busy cover raises itself when it appears; the notices already shown go back above
    // it (connected after the cover's own reaction, so this runs last).
    connect(&viewModel_, &ArchiveViewModel::isBusyChanged, notice_, &NoticeStack::raise);
    // The question stack is created last and raised last below, so it stays above the notices and
    // the busy cover.
    questions_ = new QuestionStack(viewModel_, content_);
    // Parented to the window, which owns it; no pointer is kept.
    new ComparisonWindow(viewModel_, this);

    // buildMenus must run before refreshCommands, which looks up actions by name and uses them
    // without checking for null.
    buildMenus();
    installSheets();
    // The toolbar, the table, the inspector and the menu command all ask through the one
    // DeleteConfirmation.
    connect(toolbar_, &WorkspaceToolbar::deleteRequested, deleteConfirmation_,
            &DeleteConfirmation::ask);
    connect(&entryList_->table(), &EntryTableView::deleteRequested, deleteConfirmation_,
            &DeleteConfirmation::ask);
    connect(inspector_, &PreviewInspector::deleteRequested, deleteConfirmation_,
            &DeleteConfirmation::ask);

    // All four signals take no arguments, so one slot serves them all through a list of member
    // pointers.
    for (auto signal :
         {&ArchiveViewModel::listingChanged, &ArchiveViewModel::tabsChanged,
          &ArchiveViewModel::showSidebarChanged, &ArchiveViewModel::showPreviewPanelChanged}) {
        connect(&viewModel_, signal, this, &MainWindow::refreshLayout);
    }
    for (auto signal :
         {&ArchiveViewModel::listingChanged, &ArchiveViewModel::tabsChanged,
          &ArchiveViewModel::activeTabIDChanged, &ArchiveViewModel::selectedEntryIDsChanged,
          &ArchiveViewModel::currentFolderPathChanged, &ArchiveViewModel::showSidebarChanged,
          &ArchiveViewModel::showPreviewPanelChanged}) {
        connect(&viewModel_, signal, this, &MainWindow::refreshCommands);
    }
    connect(&viewModel_, &ArchiveViewModel::languageChanged, this, &MainWindow::retranslate);
    for (auto signal : {&ArchiveViewModel::listingChanged, &ArchiveViewModel::activeTabIDChanged}) {
        connect(&viewModel_, signal, this, &MainWindow::refreshTitle);
    }
    // Deferred to the next turn of the event loop, after every other handler of the tab change has
    // run.
    connect(&viewModel_, &ArchiveViewModel::activeTabIDChanged, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::focusTableForNewArchive); });
    // Brings layout and command states in line with the state object's current values once, before
    // any signal fires.
    refreshLayout();
    refreshCommands();
    // Raised in this order so the last raised is on top: questions above notices, and notices
    // above the busy cover.
    busy_->raise();
    notice_->raise();
    questions_->raise();
}

void MainWindow::installSheets() {
    // The sheets are built once; each opens and closes itself when the state object's show
    // flag for it changes.
    new ExtractSheet(viewModel_, this);
    new PasswordSheet(viewModel_, this);
    new OverwriteQuestionSheet(viewModel_, this);
    new CreateArchiveSheet(viewModel_, this);
    new ConvertArchiveSheet(viewModel_, this);
    // Files dropped anywhere on the window; on a folder row of the table, into that folder.
    auto* drops = new WindowDropHandler(viewModel_, this);
    // The rows take drops themselves, so a drop on them is seen where it lands.
    entryList_->table().viewport()->setAcceptDrops(true);
    // Only positions over the table's viewport can name a folder; for any other watched object the
    // callback returns nullopt.
    drops->setFolderAt([this](QObject* watched, const QPoint& position) -> std::optional<QString> {
        EntryTableView& table = entryList_->table();
        if (watched != table.viewport()) return std::nullopt;
        return table.folderAt(position);
    });
    // Rows dragged out of the table: staged as real files first, then a copy-only drag.
    auto* stager = new DragOutStager(viewModel_, this);
    // The controller gets the stager and the table it drags from; the table's dragRequested signal
    // starts each drag.
    auto* dragOut = new DragOutController(viewModel_, *stager, &entryList_->table(), this);
    connect(&entryList_->table(), &EntryTableView::dragRequested, dragOut,
            &DragOutController::beginDrag);
    // Connected before the state object's own cleanup, so running staging stops first.
    connect(qApp, &QCoreApplication::aboutToQuit, stager, &DragOutStager::shutdown);
}

// Every command is owned by the window and has no text yet; retranslate supplies it. An empty
// sequence leaves the command without a shortcut, and WindowShortcut makes the shortcut work
// wherever the focus is in this window.
QAction* MainWindow::addCommand(QMenu* menu, const QString& objectName,
                                const QKeySequence& shortcut) {
    auto* command = new QAction(this);
    command->setObjectName(objectName);
    if (!shortcut.isEmpty()) command->setShortcut(shortcut);
    command->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(command);
    return command;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    // Menu titles start empty; the retranslate call at the end of buildMenus fills them all.
    fileMenu_ = bar->addMenu(QString());
    QAction* open =
        addCommand(fileMenu_, QStringLiteral("openArchive"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, &viewModel_, &ArchiveViewModel::promptOpenArchive);
    recentMenu_ = fileMenu_->addMenu(QString());
    recentMenu_->setObjectName(QStringLiteral("openRecentMenu"));
    // Rebuilt each time it opens, so it always shows the current recent list.
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentMenu);
    QAction* create =
        addCommand(fileMenu_, QStringLiteral("createArchive"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(create, &QAction::triggered, &viewModel_, &ArchiveViewModel::presentCreateArchiveSheet);
    fileMenu_->addSeparator();
    QAction* extractAll =
        addCommand(fileMenu_, QStringLiteral("extractAll"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(extractAll, &QAction::triggered, this,
            [this] { viewModel_.presentExtractSheet(false); });
    QAction* extractSelected = addCommand(fileMenu_, QStringLiteral("extractSelected"),
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(extractSelected, &QAction::triggered, this,
            [this] { viewModel_.presentExtractSheet(true); });
    QAction* test =
        addCommand(fileMenu_, QStringLiteral("testArchive"), QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(test, &QAction::triggered, &viewModel_, &ArchiveViewModel::runArchiveIntegrityTest);
    QAction* salvage = addCommand(fileMenu_, QStringLiteral("salvageArchive"));
    connect(salvage, &QAction::triggered, &viewModel_, &ArchiveViewModel::salvageShownArchive);
    QAction* convert = addCommand(fileMenu_, QStringLiteral("convertArchive"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    connect(convert, &QAction::triggered, &viewModel_, &ArchiveViewModel::presentConvertSheet);
    fileMenu_->addSeparator();
    QAction* reveal = addCommand(fileMenu_, QStringLiteral("revealArchive"));
    connect(reveal, &QAction::triggered, &viewModel_, &ArchiveViewModel::revealArchiveInFinder);
    fileMenu_->addSeparator();
    QAction* closeTab =
        addCommand(fileMenu_, QStringLiteral("closeTab"), QKeySequence(Qt::CTRL | Qt::Key_W));
    // Does nothing without an active tab; otherwise the close goes through ChangedCopiesQuestion
    // instead of closing the tab directly.
    connect(closeTab, &QAction::triggered, this, [this] {
        if (viewModel_.activeTabID()) {
            ChangedCopiesQuestion::closeTab(viewModel_, *viewModel_.activeTabID(), this);
        }
    });
    fileMenu_->addSeparator();
    QAction* quit =
        addCommand(fileMenu_, QStringLiteral("quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt move the command to the place the platform expects for quitting.
    quit->setMenuRole(QAction::QuitRole);
    // Closes the window instead of quitting outright, so closeEvent's check for unsaved changed
    // copies runs.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    archiveMenu_ = bar->addMenu(QString());
    QAction* search =
        addCommand(archiveMenu_, QStringLiteral("search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(search, &QAction::triggered, &viewModel_, &ArchiveViewModel::pulseSearchFocus);
    QAction* selectAll =
        addCommand(archiveMenu_, QStringLiteral("selectAll"), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAll, &QAction::triggered, &viewModel_, &ArchiveViewModel::selectAllVisible);
    QAction* up = addCommand(archiveMenu_, QStringLiteral("upFolder"));
    // Alt+Up and Ctrl+Up both go up a folder; Backspace does the same through the key monitor.
    up->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Up), QKeySequence(Qt::CTRL | Qt::Key_Up)});
    connect(up, &QAction::triggered, &viewModel_, &ArchiveViewModel::navigateUpFolder);
    archiveMenu_->addSeparator();
    QAction* addFiles = addCommand(archiveMenu_, QStringLiteral("addFiles"));
    connect(addFiles, &QAction::triggered, &viewModel_,
            &ArchiveViewModel::promptAddFilesToOpenArchive);
    QAction* remove = addCommand(archiveMenu_, QStringLiteral("deleteSelected"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(remove, &QAction::triggered, deleteConfirmation_, &DeleteConfirmation::ask);
    QAction* rename =
        addCommand(archiveMenu_, QStringLiteral("renameEntry"), QKeySequence(Qt::Key_F2));
    // Nothing happens without a primary selection; refreshCommands also disables the command then.
    connect(rename, &QAction::triggered, this, [this] {
        if (const auto entry = viewModel_.primarySelectedEntry()) {
            EntryNameDialog::promptRename(viewModel_, *entry, this);
        }
    });
    QAction* newFolder = addCommand(archiveMenu_, QStringLiteral("newFolder"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(newFolder, &QAction::triggered, this,
            [this] { EntryNameDialog::promptNewFolder(viewModel_, this); });
    QAction* comment = addCommand(archiveMenu_, QStringLiteral("editComment"));
    // A new dialog each time, opened with open(), which returns at once instead of running its own
    // event loop.
    connect(comment, &QAction::triggered, this,
            [this] { (new CommentDialog(viewModel_, this))->open(); });
    compareMenu_ = archiveMenu_->addMenu(QString());
    compareMenu_->setObjectName(QStringLiteral("compareMenu"));
    connect(compareMenu_, &QMenu::aboutToShow, this, &MainWindow::fillCompareMenu);
    archiveMenu_->addSeparator();
    // The character set of names the archive does not store as UTF-8; choosing one reads
    // the archive again with it.
    nameEncodingMenu_ = archiveMenu_->addMenu(QString());
    // A QActionGroup is exclusive by default, so "Automatic" and the encodings share one check
    // mark; refreshCommands sets it from the state object's choice.
    nameEncodingChoices_ = new QActionGroup(this);
    QAction* automatic = addCommand(nameEncodingMenu_, QStringLiteral("nameEncodingAutomatic"));
    automatic->setCheckable(true);
    nameEncodingChoices_->addAction(automatic);
    connect(automatic, &QAction::triggered, this,
            [this] { viewModel_.chooseNameEncoding(std::nullopt); });
    nameEncodingMenu_->addSeparator();
    for (const NameEncoding encoding : NameEncoding::allCases()) {
        QAction* choice = addCommand(
            nameEncodingMenu_, QStringLiteral("nameEncoding-") + qs(encoding.rawValue()));
        // Encoding names are set once here; retranslate renames only "Automatic" in this menu.
        choice->setText(qs(encoding.displayName()));
        choice->setCheckable(true);
        nameEncodingChoices_->addAction(choice);
        connect(choice, &QAction::triggered, this,
                [this, encoding] { viewModel_.chooseNameEncoding(encoding); });
    }
    QAction* reload = addCommand(archiveMenu_, QStringLiteral("reload"), QKeySequence(Qt::Key_F5));
    connect(reload, &QAction::triggered, &viewModel_, &ArchiveViewModel::reloadArchive);
    QAction* next = addCommand(archiveMenu_, QStringLiteral("nextTab"));
    next->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    // Ctrl+Tab and Ctrl+PageDown go forward, the three shortcuts below go back; both wrap around
    // at the ends.
    connect(next, &QAction::triggered, this, [this] { switchTabBy(1); });
    QAction* previous = addCommand(archiveMenu_, QStringLiteral("previousTab"));
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(previous, &QAction::triggered, this, [this] { switchTabBy(-1); });

    viewMenu_ = bar->addMenu(QString());
    QAction* sidebar = addCommand(viewMenu_, QStringLiteral("toggleSidebar"));
    sidebar->setCheckable(true);
    // triggered passes the new checked state, which is handed straight to the state object.
    connect(sidebar, &QAction::triggered, this, [this](bool on) { viewModel_.setShowSidebar(on); });
    QAction* preview = addCommand(viewMenu_, QStringLiteral("togglePreview"));
    preview->setCheckable(true);
    connect(preview, &QAction::triggered, this,
            [this](bool on) { viewModel_.setShowPreviewPanel(on); });
    // The appearance menu exists only when a controller was given; retranslate touches its items
    // only when appearanceMenu_ is set.
    if (appearance_ != nullptr) {
        viewMenu_->addSeparator();
        appearanceMenu_ = viewMenu_->addMenu(QString());
        appearanceChoices_ = new QActionGroup(this);
        const std::pair<const char*, AppearanceController::Mode> choices[] = {
            {"appearanceSystem", AppearanceController::Mode::system},
            {"appearanceLight", AppearanceController::Mode::light},
            {"appearanceDark", AppearanceController::Mode::dark}};
        for (const auto& [name, mode] : choices) {
            QAction* choice = addCommand(appearanceMenu_, QString::fromLatin1(name));
            choice->setCheckable(true);
            // Only the initial check mark is set here; after that the group's exclusivity moves it
            // as choices are made.
            choice->setChecked(appearance_->mode() == mode);
            appearanceChoices_->addAction(choice);
            // A structured binding cannot be captured by a lambda before C++20, so the mode is
            // copied into a plain local.
            const AppearanceController::Mode chosen = mode;
            connect(choice, &QAction::triggered, this,
                    [this, chosen] { appearance_->setMode(chosen); });
        }
    }
    languageMenu_ = viewMenu_->addMenu(QString());
    languageMenu_->setObjectName(QStringLiteral("languageMenu"));
    // Rebuilt on every opening, so the check mark and the system language's resolved name stay
    // current.
    connect(languageMenu_, &QMenu::aboutToShow, this,
            [this] { LanguageMenu::fill(languageMenu_, viewModel_); });

    helpMenu_ = bar->addMenu(QString());
    QAction* feedback = addCommand(helpMenu_, QStringLiteral("sendFeedback"));
    connect(feedback, &QAction::triggered, this, [this] {
        const QUrl address = FeedbackLink::feedbackPage(viewModel_.language());
        // An invalid address opens nothing.
        if (address.isValid()) QDesktopServices::openUrl(address);
    });
    helpMenu_->addSeparator();
    QAction* maker = addCommand(helpMenu_, QStringLiteral("makerHome"));
    connect(maker, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(FeedbackLink::homePage()); });
    helpMenu_->addSeparator();
    QAction* about = addCommand(helpMenu_, QStringLiteral("about"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    // Must come last: retranslate uses the result of action() directly, so every named command
    // must already exist.
    retranslate();
}

// A recursive search by object name; it returns the first match, or nullptr when there is none.
QAction* MainWindow::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void MainWindow::retranslate() {
    // Arabic, Persian and Hebrew mirror the whole application: panes, breadcrumbs, the
    // table's columns and the sheets; numbers and paths keep their own direction.
    const Qt::LayoutDirection direction =
        viewModel_.language().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // The application-wide direction is set only when it differs, because each change lays out
    // every widget again.
    if (QGuiApplication::layoutDirection() != direction) {
        QGuiApplication::setLayoutDirection(direction);
    }
    fileMenu_->setTitle(qs(S::t("&File", "&Dosya")));
    archiveMenu_->setTitle(qs(S::t("&Archive", "&Arşiv")));
    viewMenu_->setTitle(qs(S::t("&View", "&Görünüm")));
    helpMenu_->setTitle(qs(S::t("&Help", "&Yardım")));
    action(QStringLiteral("openArchive"))->setText(menuText(S::openArchive()));
    action(QStringLiteral("createArchive"))->setText(menuText(S::createArchive()));
    action(QStringLiteral("extractAll"))->setText(menuText(S::extractAll()));
    action(QStringLiteral("extractSelected"))->setText(menuText(S::extractSelected()));
    action(QStringLiteral("testArchive"))->setText(menuText(S::testArchive()));
    action(QStringLiteral("salvageArchive"))
        ->setText(menuText(S::t("Extract What Can Be Read", "Okunabileni Çıkar")));
    action(QStringLiteral("convertArchive"))->setText(menuText(S::convertArchive()));
    recentMenu_->setTitle(qs(S::t("Open &Recent", "&Son Açılanlar")));
    action(QStringLiteral("revealArchive"))
        ->setText(SheetParts::literal(PlatformText::revealInFileManager()));
    action(QStringLiteral("closeTab"))->setText(menuText(S::t("Close Tab", "Sekmeyi Kapat")));
    action(QStringLiteral("quit"))->setText(menuText(S::t("Quit", "Çık")));
    // Each "&" is doubled so it shows as a character rather than marking a keyboard mnemonic; the
    // recent-archive names and tab titles below are treated the same way.
    action(QStringLiteral("search"))
        ->setText(
            PlatformText::searchPlaceholder().replace(QLatin1Char('&'), QStringLiteral("&&")));
    action(QStringLiteral("selectAll"))->setText(menuText(S::selectAll()));
    action(QStringLiteral("upFolder"))->setText(menuText(S::upFolder()));
    action(QStringLiteral("addFiles"))->setText(menuText(S::addFiles()));
    action(QStringLiteral("deleteSelected"))->setText(menuText(S::deleteSelected()));
    action(QStringLiteral("renameEntry"))->setText(menuText(S::t("Rename…", "Yeniden Adlandır…")));
    action(QStringLiteral("newFolder"))->setText(menuText(S::t("New Folder…", "Yeni Klasör…")));
    action(QStringLiteral("editComment"))
        ->setText(menuText(S::t("Edit Comment…", "Yorumu Düzenle…")));
    compareMenu_->setTitle(menuText(S::t("Compare With", "Şununla Karşılaştır")));
    action(QStringLiteral("reload"))
        ->setText(menuText(S::t("Reload Archive", "Arşivi Yeniden Oku")));
    nameEncodingMenu_->setTitle(qs(S::t("Name Encoding", "Ad Kodlaması")));
    action(QStringLiteral("nameEncodingAutomatic"))->setText(menuText(S::t("Automatic", "Otomatik")));
    action(QStringLiteral("nextTab"))->setText(menuText(S::t("Next Tab", "Sonraki Sekme")));
    action(QStringLiteral("previousTab"))->setText(menuText(S::t("Previous Tab", "Önceki Sekme")));
    action(QStringLiteral("toggleSidebar"))->setText(menuText(S::folderTreeTitle()));
    action(QStringLiteral("togglePreview"))->setText(menuText(S::previewPanelTitle()));
    if (appearanceMenu_ != nullptr) {
        appearanceMenu_->setTitle(qs(S::t("Appearance", "Görünüm")));
        action(QStringLiteral("appearanceSystem"))->setText(menuText(S::t("System", "Sistem")));
        action(QStringLiteral("appearanceLight"))->setText(menuText(S::t("Light", "Açık")));
        action(QStringLiteral("appearanceDark"))->setText(menuText(S::t("Dark", "Koyu")));
    }
    languageMenu_->setTitle(qs(S::t("&Language", "&Dil")));
    action(QStringLiteral("about"))->setText(menuText(S::t("About Kelvane", "Kelvane Hakkında")));
    action(QStringLiteral("sendFeedback"))
        ->setText(menuText(S::t("Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…")));
    action(QStringLiteral("makerHome"))
        ->setText(QStringLiteral("Tessaloom (") + FeedbackLink::makerSite() + QLatin1Char(')'));
    allTabs_->setToolTip(qs(S::t("Show All Tabs", "Tüm Sekmeleri Göster")));
    allTabs_->setAccessibleName(allTabs_->toolTip());
    // The child widgets change their own texts after the menus; changeEvent calls the same methods
    // for a new palette.
    toolbar_->retranslate();
    entryList_->retranslate();
    sidebar_->retranslate();
    inspector_->retranslate();
    welcome_->retranslate();
    statusBar_->retranslate();
    busy_->retranslate();
}

// The welcome view shows while no listing is loaded; the tab row and its divider show only for two
// or more tabs, and each pane's divider follows its pane.
void MainWindow::refreshLayout() {
    const bool open = viewModel_.listing().has_value();
    body_->setCurrentWidget(open ? browsing_ : static_cast<QWidget*>(welcome_));
    const bool manyTabs = viewModel_.tabs().size() >= 2;
    tabRow_->setVisible(manyTabs);
    tabDivider_->setVisible(manyTabs);
    sidebar_->setVisible(viewModel_.showSidebar());
    sidebarDivider_->setVisible(viewModel_.showSidebar());
    inspector_->setVisible(viewModel_.showPreviewPanel());
    inspectorDivider_->setVisible(viewModel_.showPreviewPanel());
}

// Sets each command's enabled and checked state from the state object; for example, deleteSelected
// needs both an archive that can be modified and at least one selected entry.
void MainWindow::refreshCommands() {
    const auto& listing = viewModel_.listing();
    const bool open = listing.has_value();
    const bool modifiable = open && listing->info().isModifiable;
    const bool anySelected = !viewModel_.selectedEntryIDs().empty();
    action(QStringLiteral("extractAll"))->setEnabled(open);
    action(QStringLiteral("extractSelected"))->setEnabled(anySelected);
    action(QStringLiteral("testArchive"))->setEnabled(open);
    action(QStringLiteral("salvageArchive"))->setEnabled(viewModel_.canSalvageShownArchive());
    action(QStringLiteral("convertArchive"))->setEnabled(open);
    action(QStringLiteral("closeTab"))->setEnabled(!viewModel_.tabs().empty());
    action(QStringLiteral("revealArchive"))->setEnabled(open);
    action(QStringLiteral("search"))->setEnabled(open);
    action(QStringLiteral("selectAll"))->setEnabled(open);
    action(QStringLiteral("upFolder"))->setEnabled(!viewModel_.currentFolderPath().isEmpty());
    action(QStringLiteral("addFiles"))->setEnabled(modifiable);
    action(QStringLiteral("deleteSelected"))->setEnabled(modifiable && anySelected);
    const ArchiveEditSupport& editing = viewModel_.editSupport();
    // Renaming needs both the archive's edit support and one primary entry; creating folders and
    // editing the comment depend on edit support alone.
    action(QStringLiteral("renameEntry"))
        ->setEnabled(editing.canRename && viewModel_.primarySelectedEntry().has_value());
    action(QStringLiteral("newFolder"))->setEnabled(editing.canCreateFolder);
    action(QStringLiteral("editComment"))->setEnabled(editing.canEditComment);
    compareMenu_->setEnabled(open);
    action(QStringLiteral("reload"))->setEnabled(open);
    nameEncodingMenu_->setEnabled(open);
    const std::optional<NameEncoding> chosen = viewModel_.chosenNameEncoding();
    // A nullopt choice means automatic; exactly one of "Automatic" and the encodings ends up
    // checked.
    action(QStringLiteral("nameEncodingAutomatic"))->setChecked(!chosen);
    for (const NameEncoding encoding : NameEncoding::allCases()) {
        action(QStringLiteral("nameEncoding-") + qs(encoding.rawValue()))
            ->setChecked(chosen && *chosen == encoding);
    }
    // Switching tabs needs at least two tabs; switchTabBy checks the same thing.
    action(QStringLiteral("nextTab"))->setEnabled(viewModel_.tabs().size() >= 2);
    action(QStringLiteral("previousTab"))->setEnabled(viewModel_.tabs().size() >= 2);
    action(QStringLiteral("toggleSidebar"))->setChecked(viewModel_.showSidebar());
    action(QStringLiteral("togglePreview"))->setChecked(viewModel_.showPreviewPanel());
}

// Lists every tab except the active one, adds a separator only when at least one tab was listed,
// and always ends with the folder choice.
void MainWindow::fillCompareMenu() {
    compareMenu_->clear();
    for (const ArchiveTabSession& tab : viewModel_.tabs()) {
        if (viewModel_.activeTabID() == tab.id) continue;
        const QUuid id = tab.id;
        // The id is captured by value, because the tab list may change before the item is chosen.
        compareMenu_->addAction(tab.title, this, [this, id] { viewModel_.compareWithTab(id); });
    }
    if (!compareMenu_->isEmpty()) compareMenu_->addSeparator();
    compareMenu_
        ->addAction(qs(S::t("Folder…", "Klasör…")), &viewModel_,
                    &ArchiveViewModel::promptCompareWithFolder)
        ->setObjectName(QStringLiteral("compareWithFolder"));
}

void MainWindow::focusTableForNewArchive() {
    // A newly shown archive takes the keyboard in its table, where arrows, Return and
    // Space act at once; a field being typed into keeps it.
    QWidget* focus = QApplication::focusWidget();
    // A line edit, or a widget in another window such as a dialog, keeps the focus.
    if (focus != nullptr &&
        (qobject_cast<QLineEdit*>(focus) != nullptr || focus->window() != this)) {
        return;
    }
    // Only when an archive is loaded and the entry list is visible; on the welcome view the focus
    // stays where it is.
    if (viewModel_.listing() && entryList_->isVisible()) {
        entryList_->table().setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::refreshTitle() {
    // The archive's name first, as task bars and window lists cut titles at the end.
    const QString product = QStringLiteral("Kelvane — by Tessaloom");
    if (!viewModel_.listing()) {
        setWindowTitle(product);
        return;
    }
    // The tab's title, which names the outer archive too for an archive opened inside one.
    QString shown = QFileInfo(viewModel_.archivePath()).fileName();
    for (const ArchiveTabSession& tab : viewModel_.tabs()) {
        if (viewModel_.activeTabID() == tab.id) shown = tab.title;
    }
    // The shown name comes first and the suffix after it.
    setWindowTitle(shown + QStringLiteral(" — Kelvane"));
}

// Rebuilt from scratch on each opening; with no recent archives a disabled placeholder shows, and
// "Clear Recent" stays in the menu but is disabled.
void MainWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    const QStringList& recents = viewModel_.recentArchiveURLs();
    for (const QString& path : recents) {
        // Each item captures its own path, so choosing it opens that archive even after the list
        // changes.
        QAction* item = recentMenu_->addAction(
            QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&")), this,
            [this, path] { viewModel_.openArchive(path); });
        // Two archives of one name are told apart by their folders.
        item->setToolTip(path);
        item->setStatusTip(path);
    }
    if (recents.isEmpty()) {
        recentMenu_->addAction(menuText(S::t("No Recent Archives", "Son Arşiv Yok")))
            ->setEnabled(false);
    }
    recentMenu_->addSeparator();
    QAction* clear =
        recentMenu_->addAction(menuText(S::t("Clear Recent", "Son Açılanları Temizle")),
                               &viewModel_, &ArchiveViewModel::clearRecentArchives);
    clear->setObjectName(QStringLiteral("clearRecent"));
    clear->setEnabled(!recents.isEmpty());
}

void MainWindow::showAbout() {
    // Deleted when closed, window-modal, and opened with open(), so the call returns at once.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setWindowTitle(qs(S::t("About Kelvane", "Kelvane Hakkında")));
    box->setIconPixmap(SymbolIcon::applicationIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>Kelvane</b> ") + QCoreApplication::applicationVersion());
    // The translated texts are escaped with toHtmlEscaped before going into the rich text, so any
    // "<" or "&" in them shows as written.
    box->setInformativeText(
        qs(S::appSubtitle()).toHtmlEscaped() + QStringLiteral("<br><br>") +
        qs(S::t("Archivers used: 7-Zip (7zz), unar and lsar, bsdtar.",
                "Kullanılan arşivleyiciler: 7-Zip (7zz), unar ve lsar, bsdtar."))
            .toHtmlEscaped() +
        QStringLiteral("<br><br>© Tessaloom · <a href=\"") + FeedbackLink::makerSite() +
        QStringLiteral("\">") + FeedbackLink::makerSite() + QStringLiteral("</a>"));
    box->setStandardButtons(QMessageBox::Close);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Does nothing with fewer than two tabs or no active tab; if the active id is not in the list,
// counting starts from the first tab.
void MainWindow::switchTabBy(int step) {
    const auto& tabs = viewModel_.tabs();
    if (tabs.size() < 2 || !viewModel_.activeTabID()) return;
    const auto count = static_cast<long>(tabs.size());
    long at = 0;
    for (long i = 0; i < count; ++i) {
        if (tabs[static_cast<std::size_t>(i)].id == *viewModel_.activeTabID()) at = i;
    }
    // The double remainder keeps the result in range for negative steps: with 3 tabs, at 0 and
    // step −1, (−1 % 3 + 3) % 3 = 2, the last tab; at 2 and step 1, 3 % 3 = 0.
    const long next = ((at + step) % count + count) % count;
    viewModel_.switchToTab(tabs[static_cast<std::size_t>(next)].id);
}

bool MainWindow::isTabStripShown() const {
    // Visible relative to this window, so the answer holds even while the window itself is hidden.
    return tabRow_->isVisibleTo(this);
}

// A new menu each time, deleted when it closes; the active tab is checked and each item's tooltip
// shows the tab's full address.
void MainWindow::showAllTabs() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("allTabsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ArchiveTabSession& tab : viewModel_.tabs()) {
        QAction* item =
            menu->addAction(QString(tab.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(tab.url);
        item->setCheckable(true);
        item->setChecked(viewModel_.activeTabID() && *viewModel_.activeTabID() == tab.id);
        const QUuid id = tab.id;
        connect(item, &QAction::triggered, this, [this, id] { viewModel_.switchToTab(id); });
    }
    menu->setToolTipsVisible(true);
    // Opens just below the button's bottom-left corner.
    menu->popup(allTabs_->mapToGlobal(QPoint(0, allTabs_->height())));
}

bool MainWindow::isWelcomeShown() const {
    return body_->currentWidget() == welcome_;
}

// The geometry is stored as base64 text under geometryKey; when it is missing or restoreGeometry
// rejects it, the window takes the default size.
void MainWindow::restoreSavedGeometry() {
    if (const auto saved = UserDefaults::standard().string(geometryKey)) {
        if (restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)))) return;
    }
    resize(kDefaultWidth, kDefaultHeight);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Copies changed in other applications and not yet written back are not dropped unasked.
    if (!closingConfirmed_ && !viewModel_.unansweredChanges().empty()) {
        event->ignore();
        ChangedCopiesQuestion::askBefore(viewModel_, std::nullopt, this, [this] {
            closingConfirmed_ = true;
            close();
        });
        return;
    }
    // A failure to save the geometry is swallowed; the window still closes.
    try {
        UserDefaults::standard().setString(geometryKey, saveGeometry().toBase64().toStdString());
    } catch (const std::exception&) {
        // The next start opens at the default size.
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    // The pending flag merges several palette changes that arrive together into one deferred
    // rebuild.
    if (event->type() == QEvent::PaletteChange && !paletteRebuildPending_) {
        // Pieces built with colours baked in are rebuilt in the new ones, once every widget
        // below has its new palette (they receive the change after this window).
        paletteRebuildPending_ = true;
        QTimer::singleShot(0, this, [this] {
            paletteRebuildPending_ = false;
            entryList_->retranslate();
            sidebar_->retranslate();
            inspector_->retranslate();
            toolbar_->retranslate();
            welcome_->retranslate();
            statusBar_->retranslate();
        });
    }
    // The base class always sees the event, whether or not a rebuild was scheduled.
    QMainWindow::changeEvent(event);
}

}  // namespace kelvane::app
