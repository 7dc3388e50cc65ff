/*
 * Builds the sheet for creating a new archive and keeps it in step with the view model. The sheet
 * has a header with an item count, the source list (or a placeholder when it is empty), the shared
 * options editor, the junk toggle and Cancel/Create buttons. User actions go straight to the view
 * model: adding items, removing a row, toggling junk exclusion, cancelling and creating. The view
 * model's change signals come back into refresh, which rebuilds the rows and recomputes the count,
 * placeholder, toggle and Create state. The height is refitted only while the sheet is visible and
 * only when something has changed it.
 */
#include "window/CreateArchiveSheet.hpp"

#include <QCheckBox>
#include <QFileInfo>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/ArchiveOptionsEditor.hpp"
#include "window/LanguageFollower.hpp"
#include "window/MiddleElidedLabel.hpp"
#include "window/ProminentButton.hpp"
#include "window/RoundedPanel.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

// Converts the localization layer's std::string results to QString, reading them as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Fixed heights for the empty placeholder and the list box. Because they differ, swapping one for
// the other changes the sheet's height, which is why refresh may refit it.
constexpr int kPlaceholderHeight = 68;
constexpr int kSourceListHeight = 92;

}  // namespace

CreateArchiveSheet::CreateArchiveSheet(ArchiveViewModel& viewModel, QWidget* parentWindow)
    : BoundSheet(viewModel, parentWindow, kWidth),
      count_(new QLabel(this)),
      addItems_(SheetParts::plainButton(QString(), this)),
      placeholder_(new RoundedPanel(QPalette::WindowText, 0.04, 8, this)),
      sourceList_(new QScrollArea(this)),
      options_(new ArchiveOptionsEditor(viewModel, this)),
      excludeJunk_(new QCheckBox(this)),
      cancel_(SheetParts::plainButton(QString(), this)),
      create_(new ProminentButton(QString(), this)) {
    // Object names let these controls be looked up by name, for example with findChild.
    addItems_->setObjectName(QStringLiteral("addItems"));
    excludeJunk_->setObjectName(QStringLiteral("excludeJunk"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    create_->setObjectName(QStringLiteral("create"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    QLabel* title =
        SheetParts::addHeaderLabel(header, QStringLiteral("shippingbox.fill"), QString(), this);
    header->addStretch(1);
    count_->setFont(SheetFonts::caption(QFont::DemiBold));
    count_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(count_);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    auto* sources = new QVBoxLayout;
    sources->setSpacing(6);
    auto* sourcesHeader = new QHBoxLayout;
    auto* sourcesTitle = new QLabel(this);
    sourcesTitle->setFont(SheetFonts::caption(QFont::DemiBold));
    sourcesTitle->setForegroundRole(QPalette::PlaceholderText);
    sourcesHeader->addWidget(sourcesTitle);
    sourcesHeader->addStretch(1);
    addItems_->setFont(SheetFonts::caption());
    sourcesHeader->addWidget(addItems_);
    sources->addLayout(sourcesHeader);
    // Adding items is left to the view model; the new sources reach this sheet through
    // createSourceURLsChanged, which triggers refresh.
    connect(addItems_, &QPushButton::clicked, &viewModel_,
            &ArchiveViewModel::promptAddSourceItemsForCreation);

    placeholder_->setFixedHeight(kPlaceholderHeight);
    auto* placeholderLayout = new QHBoxLayout(placeholder_);
    auto* placeholderText = new QLabel(placeholder_);
    placeholderText->setFont(SheetFonts::caption());
    placeholderText->setForegroundRole(QPalette::PlaceholderText);
    placeholderText->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(placeholderText);
    sources->addWidget(placeholder_);

    // The list sits on a faint rounded box; the scroll area itself stays transparent.
    auto* listBox = new RoundedPanel(QPalette::WindowText, 0.03, 8, this);
    auto* listBoxLayout = new QVBoxLayout(listBox);
    listBoxLayout->setContentsMargins(0, 0, 0, 0);
    // sourceList_ was created on the sheet and is moved into the rounded box here, so hiding its
    // parent in refresh hides the box and the list together.
    sourceList_->setParent(listBox);
    sourceList_->setFrameShape(QFrame::NoFrame);
    sourceList_->setWidgetResizable(true);
    sourceList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sourceList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sourceList_->viewport()->setAutoFillBackground(false);
    // rowsHost gets no parent because setWidget hands it to the scroll area as owner. With
    // widgetResizable on it follows the viewport's width, and the trailing stretch keeps a few
    // rows packed at the top.
    auto* rowsHost = new QWidget;
    rowsHost->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsHost);
    rowsLayout_->setContentsMargins(6, 6, 6, 6);
    rowsLayout_->setSpacing(4);
    rowsLayout_->addStretch(1);
    sourceList_->setWidget(rowsHost);
    listBoxLayout->addWidget(sourceList_);
    listBox->setFixedHeight(kSourceListHeight);
    sources->addWidget(listBox);
    column->addLayout(sources);

    column->addWidget(options_);
    // The options editor can grow or shrink; the refit happens only while the sheet is shown.
    connect(options_, &ArchiveOptionsEditor::layoutChanged, this, [this] {
        if (isVisible()) fitHeight();
    });
    connect(options_, &ArchiveOptionsEditor::confirmationChanged, this,
            &CreateArchiveSheet::refreshCreateButton);

    excludeJunk_->setFont(SheetFonts::caption());
    column->addWidget(excludeJunk_);
    // Copies the whole option set, changes one field and stores it back, so the other create
    // options are kept.
    connect(excludeJunk_, &QCheckBox::toggled, this, [this](bool on) {
        CreateArchiveOptions options = viewModel_.createOptions();
        options.excludeMacJunk = on;
        viewModel_.setCreateOptions(options);
    });

    column->addWidget(SheetParts::divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &CreateArchiveSheet::cancelSheet);
    // Every user-visible string is set in this one lambda; it captures the local label pointers
    // title, sourcesTitle and placeholderText by value, and the sheet owns those labels.
    LanguageFollower::follow(viewModel_, this, [=, this] {
        setWindowTitle(text(S::createSheetTitle()));
        title->setText(text(S::createSheetTitle()));
        sourcesTitle->setText(text(S::sourceItemsLabel()));
        addItems_->setText(SheetParts::literal(text(S::addMoreItems())));
        placeholderText->setText(
            text(S::t("No files or folders selected yet.", "Henüz dosya veya klasör seçilmedi.")));
        excludeJunk_->setText(SheetParts::literal(text(S::excludeMacJunkToggle())));
        cancel_->setText(SheetParts::literal(text(S::cancel())));
        create_->setText(SheetParts::literal(text(S::createSaveAction())));
    });
    connect(create_, &QPushButton::clicked, this, &CreateArchiveSheet::confirm);

    connect(&viewModel_, &ArchiveViewModel::createSourceURLsChanged, this,
            &CreateArchiveSheet::refresh);
    // The signal blocker keeps setChecked from firing toggled, which would write the same value
    // back through setCreateOptions and raise createOptionsChanged again.
    connect(&viewModel_, &ArchiveViewModel::createOptionsChanged, this, [this] {
        const QSignalBlocker quiet(excludeJunk_);
        excludeJunk_->setChecked(viewModel_.createOptions().excludeMacJunk);
    });
    connect(&viewModel_, &ArchiveViewModel::showCreateSheetChanged, this,
            [this] { follow(viewModel_.showCreateSheet()); });
    // Fills the list and syncs the shown state once at construction, since the connections above
    // only cover later changes.
    refresh();
    follow(viewModel_.showCreateSheet());
}

// Builds one row with no parent; inserting it into rowsLayout_ reparents it. Folders get the
// highlight-tinted folder symbol, anything else (including a path that does not exist) the
// document symbol, both sized to the caption font's line height.
QWidget* CreateArchiveSheet::makeSourceRow(const QString& path, int position) {
    auto* row = new RoundedPanel(QPalette::WindowText, 0.05, 6);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    const QFileInfo info(path);
    const bool isFolder = info.isDir();
    auto* icon = new QLabel(row);
    const int size = QFontMetrics(SheetFonts::caption()).height();
    icon->setPixmap(isFolder
                        ? SheetSymbolIcon::tinted(QStringLiteral("folder.fill"), size,
                                                  palette().color(QPalette::Highlight))
                        : SheetSymbolIcon::icon(QStringLiteral("doc.fill")).pixmap(size, size));
    icon->setObjectName(isFolder ? QStringLiteral("folderIcon") : QStringLiteral("fileIcon"));
    layout->addWidget(icon);
    auto* name = new MiddleElidedLabel(row);
    name->setFont(SheetFonts::caption());
    name->setReadsLeftToRight(true);
    // A path ending in a separator has an empty fileName, so the last folder of absolutePath is
    // shown instead: for "/a/b/" fileName is "" and absolutePath is "/a/b", shown as "b".
    name->setText(info.fileName().isEmpty() ? QFileInfo(info.absolutePath()).fileName()
                                            : info.fileName());
    layout->addWidget(name, 1);
    auto* remove = new QToolButton(row);
    remove->setAutoRaise(true);
    remove->setIcon(SheetSymbolIcon::icon(QStringLiteral("xmark.circle.fill")));
    remove->setIconSize(QSize(size, size));
    remove->setToolTip(text(S::t("Remove", "Kaldır")));
    remove->setAccessibleName(remove->toolTip());
    remove->setObjectName(QStringLiteral("removeSource"));
    layout->addWidget(remove);
    // The position is captured when the row is built; refresh rebuilds every row on
    // createSourceURLsChanged, so each captured index matches the list on screen.
    connect(remove, &QToolButton::clicked, this,
            [this, position] { viewModel_.removeCreateSource(position); });
    return row;
}

void CreateArchiveSheet::rebuildSourceRows() {
    // Deleting a widget also takes it out of rowsLayout_, leaving only the trailing stretch before
    // the new rows go in.
    for (QWidget* row : rows_) delete row;
    rows_.clear();
    const QStringList& sources = viewModel_.createSourceURLs();
    for (int i = 0; i < sources.size(); ++i) {
        QWidget* row = makeSourceRow(sources[i], i);
        // Inserting at i keeps rows in list order ahead of the stretch: with three sources they
        // land at 0, 1 and 2 and the stretch moves to 3.
        rowsLayout_->insertWidget(i, row);
        rows_.push_back(row);
    }
}

void CreateArchiveSheet::refresh() {
    const QStringList& sources = viewModel_.createSourceURLs();
    count_->setText(text(S::countText("%d items", "%d öğe", "1 item", sources.size())));
    rebuildSourceRows();
    const bool empty = sources.isEmpty();
    // Read before setVisible and relative to the sheet (isVisibleTo), so it is right even while
    // the sheet is hidden. Going from 0 sources to 1, the placeholder was shown (true) and empty
    // is now false, so changed is true.
    const bool changed = placeholder_->isVisibleTo(this) != empty;
    placeholder_->setVisible(empty);
    sourceList_->parentWidget()->setVisible(!empty);
    refreshCreateButton();
    {
        const QSignalBlocker quiet(excludeJunk_);
        excludeJunk_->setChecked(viewModel_.createOptions().excludeMacJunk);
    }
    // Only a swap between placeholder and list changes the height; a second or third item leaves
    // both fixed heights as they are.
    if (changed && isVisible()) fitHeight();
}

void CreateArchiveSheet::refreshCreateButton() {
    // Create needs at least one source and matching passwords from the options editor; this reruns
    // on confirmationChanged as well as in refresh.
    create_->setEnabled(!viewModel_.createSourceURLs().isEmpty() && options_->passwordsMatch());
}

void CreateArchiveSheet::confirm() {
    // As an override, confirm can be reached from the base sheet as well as from the button, so it
    // applies the same rule the button shows.
    if (create_->isEnabled()) viewModel_.promptSaveAndCreateArchive();
}

void CreateArchiveSheet::cancelSheet() {
    // Closing goes through the view model flag; showCreateSheetChanged then reaches follow through
    // the constructor's connection.
    viewModel_.setShowCreateSheet(false);
}

QWidget* CreateArchiveSheet::initialFocus() const {
    // With nothing to pack yet, focus starts on adding items; otherwise it starts on Create. The
    // cast gives both branches of the conditional one type.
    return viewModel_.createSourceURLs().isEmpty() ? static_cast<QWidget*>(addItems_) : create_;
}

}  // namespace kelvane::app
