/*
 * Builds the window's top row and keeps it in step with the view model. The row holds the emblem
 * and the open and create buttons, then a group of archive actions shown only while a listing is
 * open, with a credit button in its place otherwise, and the feedback and language buttons at the
 * right. The constructor connects each button to an ArchiveViewModel call, and connects the view
 * model's change signals to refresh, which sets visibility, enabled state, looks and the language
 * code from it. Both refresh and every resize end in fitTitles, which makes buttons compact one at
 * a time, measuring with widthNeeded after each, until the row fits. retranslate sets all texts
 * and then refreshes.
 */
#include "window/WorkspaceToolbar.hpp"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSpacerItem>
#include <array>
#include <functional>

#include "localization/AppLanguage.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/AppEmblem.hpp"
#include "window/FeedbackLink.hpp"
#include "window/LanguageMenu.hpp"
#include "window/PillButton.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

QFrame* groupSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(18);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

}  // namespace

WorkspaceToolbar::WorkspaceToolbar(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      emblem_(new QLabel(this)),
      archiveGroup_(new QWidget(this)),
      languageMenu_(new QMenu(this)) {
    setObjectName(QStringLiteral("toolbar"));
    setFixedHeight(44);
    // The outer row has 12-pixel side margins and 6 pixels between items: emblem, open, create,
    // the archive group, then credit, feedback and language.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    emblem_->setFixedSize(20, 20);
    row->addWidget(emblem_);
    row->addSpacing(4);
    // Open and Create sit in the outer row, so they stay visible whether or not an archive is
    // open.
    open_ = textButton(QStringLiteral("toolbarOpen"), QStringLiteral("folder.badge.plus"));
    connect(open_, &PillButton::clicked, &viewModel_, &ArchiveViewModel::promptOpenArchive);
    row->addWidget(open_);
    create_ = textButton(QStringLiteral("toolbarCreate"), QStringLiteral("shippingbox"));
    connect(create_, &PillButton::clicked, &viewModel_,
            &ArchiveViewModel::presentCreateArchiveSheet);
    row->addWidget(create_);

    // The archive actions get a layout of their own, so refresh can hide or show all of them with
    // one setVisible on archiveGroup_.
    auto* group = new QHBoxLayout(archiveGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    group->addSpacing(2);
    group->addWidget(groupSeparator(archiveGroup_));
    group->addSpacing(2);
    extractAll_ =
        textButton(QStringLiteral("toolbarExtractAll"), QStringLiteral("arrow.up.bin.fill"));
    extractAll_->setLook(PillButton::Look::prominent);
    // The two extract buttons differ only in the flag passed to presentExtractSheet: false here,
    // true for Extract Selected.
    connect(extractAll_, &PillButton::clicked, this,
            [this] { viewModel_.presentExtractSheet(false); });
    group->addWidget(extractAll_);
    extractSelected_ = textButton(QStringLiteral("toolbarExtractSelected"),
                                  QStringLiteral("arrow.up.doc.on.clipboard"));
    connect(extractSelected_, &PillButton::clicked, this,
            [this] { viewModel_.presentExtractSheet(true); });
    group->addWidget(extractSelected_);
    extractHere_ =
        textButton(QStringLiteral("toolbarExtractHere"), QStringLiteral("tray.and.arrow.down"));
    connect(extractHere_, &PillButton::clicked, this,
            [this] { viewModel_.quickExtractHere(false); });
    group->addWidget(extractHere_);
    // The second divider is wrapped in a widget of its own, with 2-pixel side margins, so it can
    // be shown or hidden as one item of the group.
    modifySeparator_ = new QWidget(archiveGroup_);
    auto* separatorBox = new QHBoxLayout(modifySeparator_);
    separatorBox->setContentsMargins(2, 0, 2, 0);
    separatorBox->addWidget(groupSeparator(modifySeparator_));
    group->addWidget(modifySeparator_);
    addFiles_ =
        textButton(QStringLiteral("toolbarAddFiles"), QStringLiteral("plus.rectangle.on.folder"));
    connect(addFiles_, &PillButton::clicked, &viewModel_,
            &ArchiveViewModel::promptAddFilesToOpenArchive);
    group->addWidget(addFiles_);
    deleteSelected_ = textButton(QStringLiteral("toolbarDelete"), QStringLiteral("trash"));
    deleteSelected_->setLook(PillButton::Look::destructive);
    // Delete does not call the view model; it emits the toolbar's own signal, and whatever listens
    // decides what follows.
    connect(deleteSelected_, &PillButton::clicked, this, &WorkspaceToolbar::deleteRequested);
    group->addWidget(deleteSelected_);
    test_ = textButton(QStringLiteral("toolbarTest"), QStringLiteral("checkmark.shield"));
    connect(test_, &PillButton::clicked, &viewModel_, &ArchiveViewModel::runArchiveIntegrityTest);
    group->addWidget(test_);
    convert_ =
        textButton(QStringLiteral("toolbarConvert"), QStringLiteral("arrow.triangle.2.circlepath"));
    connect(convert_, &PillButton::clicked, &viewModel_, &ArchiveViewModel::presentConvertSheet);
    group->addWidget(convert_);
    quickLook_ = iconButton(QStringLiteral("toolbarQuickLook"), QStringLiteral("eye"));
    connect(quickLook_, &PillButton::clicked, &viewModel_,
            &ArchiveViewModel::toggleQuickLookForSelection);
    group->addWidget(quickLook_);
    // The stretch pushes the two panel toggles to the right end of the group.
    group->addStretch(1);
    sidebarToggle_ = iconButton(QStringLiteral("toolbarSidebar"), QStringLiteral("sidebar.left"));
    // The toggles only flip the view model's flag; their look changes later, in refresh, when the
    // matching Changed signal arrives.
    connect(sidebarToggle_, &PillButton::clicked, this,
            [this] { viewModel_.setShowSidebar(!viewModel_.showSidebar()); });
    group->addWidget(sidebarToggle_);
    previewToggle_ = iconButton(QStringLiteral("toolbarPreview"), QStringLiteral("sidebar.right"));
    connect(previewToggle_, &PillButton::clicked, this,
            [this] { viewModel_.setShowPreviewPanel(!viewModel_.showPreviewPanel()); });
    group->addWidget(previewToggle_);
    // Stretch factor 1 gives the archive group the row's spare width.
    row->addWidget(archiveGroup_, 1);

    // The credit button takes the place of the archive group: refresh shows it only while no
    // listing is open. It uses a smaller medium-weight font and no border.
    maker_ = new PillButton(this);
    maker_->setObjectName(QStringLiteral("toolbarMaker"));
    maker_->setText(QStringLiteral("by Tessaloom"));
    maker_->setLook(PillButton::Look::quiet);
    PillButton::Metrics makerMetrics;
    makerMetrics.fontSize = 10.5;
    makerMetrics.weight = QFont::Medium;
    makerMetrics.border = false;
    makerMetrics.paddingX = 6;
    maker_->setMetrics(makerMetrics);
    connect(maker_, &PillButton::clicked, this,
            [] { QDesktopServices::openUrl(FeedbackLink::homePage()); });
    row->addStretch(0);
    row->addWidget(maker_);

    feedback_ = iconButton(QStringLiteral("toolbarFeedback"),
                           QStringLiteral("bubble.left.and.exclamationmark.bubble.right"));
    // The page depends on the current language; an invalid address is dropped instead of being
    // handed to the desktop.
    connect(feedback_, &PillButton::clicked, this, [this] {
        const QUrl address = FeedbackLink::feedbackPage(viewModel_.language());
        if (address.isValid()) QDesktopServices::openUrl(address);
    });
    row->addWidget(feedback_);

    language_ = new PillButton(this);
    language_->setObjectName(QStringLiteral("toolbarLanguage"));
    language_->setSymbol(QStringLiteral("globe"));
    PillButton::Metrics languageMetrics;
    languageMetrics.fontSize = 11;
    languageMetrics.iconSize = 12;
    languageMetrics.paddingX = 8;
    languageMetrics.spacing = 4;
    language_->setMetrics(languageMetrics);
    // The menu is refilled on every click, so it always reflects the current language and
    // follow-system state. It opens 2 pixels below the button's bottom-left corner.
    connect(language_, &PillButton::clicked, this, [this] {
        rebuildLanguageMenu();
        languageMenu_->popup(language_->mapToGlobal(QPoint(0, language_->height() + 2)));
    });
    row->addWidget(language_);

    // Every one of these signals leads to the same full refresh, so a single handler covers
    // listing, selection, panel and language changes.
    for (auto signal :
         {&ArchiveViewModel::listingChanged, &ArchiveViewModel::selectedEntryIDsChanged,
          &ArchiveViewModel::showSidebarChanged, &ArchiveViewModel::showPreviewPanelChanged,
          &ArchiveViewModel::languageChanged,
          &ArchiveViewModel::isFollowingSystemLanguageChanged}) {
        connect(&viewModel_, signal, this, &WorkspaceToolbar::refresh);
    }
    // retranslate ends in refresh, so texts, visibility, looks and fit are all set before the
    // toolbar is first shown.
    retranslate();
}

// A button with a title and a symbol. The toolbar is its parent, so Qt deletes it with the
// toolbar.
PillButton* WorkspaceToolbar::textButton(const QString& objectName, const QString& symbol) {
    auto* button = new PillButton(this);
    button->setObjectName(objectName);
    button->setSymbol(symbol);
    PillButton::Metrics metrics;
    metrics.minimumScale = 0.85;
    button->setMetrics(metrics);
    return button;
}

// A symbol-only button with a fixed width of 28 and no horizontal padding, so its width never
// depends on text; fitTitles never touches these buttons.
PillButton* WorkspaceToolbar::iconButton(const QString& objectName, const QString& symbol) {
    auto* button = new PillButton(this);
    button->setObjectName(objectName);
    button->setSymbol(symbol);
    PillButton::Metrics metrics;
    metrics.fixedWidth = 28;
    metrics.paddingX = 0;
    metrics.iconSize = 14;
    metrics.weight = QFont::Medium;
    button->setMetrics(metrics);
    return button;
}

QString WorkspaceToolbar::languageCode() const {
    return qs(viewModel_.language().shortCode());
}

// The symbol-only buttons get their words as tooltips. The closing refresh refits the row, because
// titles in another language have other widths.
void WorkspaceToolbar::retranslate() {
    open_->setText(qs(S::openArchive()));
    create_->setText(qs(S::createArchive()));
    extractAll_->setText(qs(S::extractAll()));
    extractSelected_->setText(qs(S::extractSelected()));
    extractHere_->setText(qs(S::extractHere()));
    addFiles_->setText(qs(S::addFiles()));
    deleteSelected_->setText(qs(S::deleteSelected()));
    test_->setText(qs(S::testArchive()));
    convert_->setText(qs(S::convertArchive()));
    quickLook_->setToolTip(qs(S::quickLook()));
    sidebarToggle_->setToolTip(qs(S::folderTreeTitle()));
    previewToggle_->setToolTip(qs(S::previewPanelTitle()));
    feedback_->setToolTip(qs(S::t("Listening to you — Report a bug or share an idea",
                                  "Sizi dinliyoruz — Hata bildir veya fikir paylaş")));
    language_->setToolTip(qs(S::t("Language", "Dil")));
    refresh();
}

// The archive group and the credit button are never shown together. Extract Selected and Delete
// need at least one selected entry, and Quick Look needs a primary selected entry that is not a
// directory. Each panel toggle turns prominent while its panel is shown.
void WorkspaceToolbar::refresh() {
    const auto& listing = viewModel_.listing();
    const bool open = listing.has_value();
    archiveGroup_->setVisible(open);
    maker_->setVisible(!open);
    // The && keeps listing-> from being read when no archive is open.
    const bool modifiable = open && listing->info().isModifiable;
    modifySeparator_->setVisible(true);
    addFiles_->setVisible(modifiable);
    deleteSelected_->setVisible(modifiable);
    const bool anySelected = !viewModel_.selectedEntryIDs().empty();
    extractSelected_->setEnabled(anySelected);
    deleteSelected_->setEnabled(anySelected);
    const std::optional<ArchiveEntry> primary = viewModel_.primarySelectedEntry();
    quickLook_->setEnabled(primary.has_value() && !primary->isDirectory());
    sidebarToggle_->setLook(viewModel_.showSidebar() ? PillButton::Look::prominent
                                                     : PillButton::Look::plain);
    previewToggle_->setLook(viewModel_.showPreviewPanel() ? PillButton::Look::prominent
                                                          : PillButton::Look::plain);
    language_->setText(languageCode());
    // The emblem is redrawn in the palette's text colour at the screen's pixel ratio, which is why
    // a palette change also calls refresh.
    emblem_->setPixmap(AppEmblem::pixmap(20, devicePixelRatioF(), WindowStyle::primary(palette())));
    // This comes last because the visibility and text changes above alter the width the row needs.
    fitTitles();
}

// The measure adds up the hints of visible widgets, the hints of spacers, the spacing between
// shown widgets, and the side margins. For example, three shown widgets of 80, 100 and 60 with
// spacing 6 and margins 12 and 12 give 240 + 12 + 24 = 276.
int WorkspaceToolbar::widthNeeded() const {
    // What the row asks for now, summed from the shown widgets' own size hints: the layout's
    // cached hints would still hold the titles just given up.
    const std::function<int(const QBoxLayout*)> measure = [&](const QBoxLayout* box) {
        int width = 0;
        int shown = 0;
        for (int i = 0; i < box->count(); ++i) {
            QLayoutItem* item = box->itemAt(i);
            if (QWidget* widget = item->widget()) {
                // Hidden widgets, such as the archive group while no archive is open, add neither
                // width nor spacing.
                if (widget->isHidden()) continue;
                const auto* inner = qobject_cast<const QBoxLayout*>(widget->layout());
                // Only the archive group is measured from inside through its own layout; every
                // other widget answers with its size hint.
                width += widget == archiveGroup_ && inner != nullptr ? measure(inner)
                                                                     : widget->sizeHint().width();
                ++shown;
            } else if (QSpacerItem* spacer = item->spacerItem()) {
                width += spacer->sizeHint().width();
            }
        }
        const QMargins margins = box->contentsMargins();
        // max(0, …) keeps an empty layout from counting a negative number of gaps.
        return width + std::max(0, shown - 1) * box->spacing() + margins.left() + margins.right();
    };
    return measure(static_cast<const QBoxLayout*>(layout()));
}

void WorkspaceToolbar::fitTitles() {
    // Extract All keeps its title: it is the one action every archive is opened for.
    const std::array<PillButton*, 8> leastNeededFirst = {convert_,  test_,        deleteSelected_,
                                                         addFiles_, extractHere_, extractSelected_,
                                                         create_,   open_};
    // Every title comes back first, so a wider window or shorter texts recover them. Then each
    // button in turn goes compact, with the row measured again before each step, stopping once it
    // fits. If it never fits, all eight end up compact.
    for (PillButton* button : leastNeededFirst) button->setCompact(false);
    for (PillButton* button : leastNeededFirst) {
        if (widthNeeded() <= width()) break;
        button->setCompact(true);
    }
}

void WorkspaceToolbar::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, and fitTitles then reads the new width().
    QWidget::resizeEvent(event);
    fitTitles();
}

void WorkspaceToolbar::rebuildLanguageMenu() {
    LanguageMenu::fill(languageMenu_, viewModel_);
}

// On a palette change, refresh recolours the emblem before the base class handles the event.
void WorkspaceToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refresh();
    QWidget::changeEvent(event);
}

// The whole rectangle is filled with the palette's window colour, so the background follows the
// light or dark palette.
void WorkspaceToolbar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace kelvane::app
