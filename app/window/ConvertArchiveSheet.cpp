/*
 * The convert sheet on top of BoundSheet: a header with the title and a badge naming the shown
 * archive's format, the shared options editor, and Cancel and Convert. It opens and closes with
 * showConvertSheet, and refresh only updates the badge, also on each listing change. Convert is
 * enabled as the options editor's password check says, and confirm, Return included, does nothing
 * while it is disabled; otherwise the state object is asked to prompt for where to save.
 */
#include "window/ConvertArchiveSheet.hpp"

#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/ArchiveOptionsEditor.hpp"
#include "window/CapsuleBadge.hpp"
#include "window/LanguageFollower.hpp"
#include "window/ProminentButton.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

// Strings from S and the listing arrive as std::string.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

ConvertArchiveSheet::ConvertArchiveSheet(ArchiveViewModel& viewModel, QWidget* parentWindow)
    : BoundSheet(viewModel, parentWindow, kWidth),
      badge_(new CapsuleBadge(QFont::Bold, 8, 3, this)),
      options_(new ArchiveOptionsEditor(viewModel, this)),
      cancel_(SheetParts::plainButton(QString(), this)),
      convert_(new ProminentButton(QString(), this)) {
    cancel_->setObjectName(QStringLiteral("cancel"));
    convert_->setObjectName(QStringLiteral("convert"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    QLabel* title = SheetParts::addHeaderLabel(
        header, QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QString(), this);
    header->addStretch(1);
    header->addWidget(badge_);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    column->addWidget(options_);
    // Blocks of the options editor appear or disappear; the height is refitted only while shown,
    // since follow fits it on opening.
    connect(options_, &ArchiveOptionsEditor::layoutChanged, this, [this] {
        if (isVisible()) fitHeight();
    });
    connect(options_, &ArchiveOptionsEditor::confirmationChanged, this,
            [this] { convert_->setEnabled(options_->passwordsMatch()); });

    column->addWidget(SheetParts::divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(convert_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &ConvertArchiveSheet::cancelSheet);
    LanguageFollower::follow(viewModel_, this, [=, this] {
        setWindowTitle(text(S::convertSheetTitle()));
        title->setText(text(S::convertSheetTitle()));
        cancel_->setText(SheetParts::literal(text(S::cancel())));
        convert_->setText(SheetParts::literal(text(S::convertSaveAction())));
    });
    connect(convert_, &QPushButton::clicked, this, &ConvertArchiveSheet::confirm);

    // The badge follows listing changes even while the sheet is closed.
    connect(&viewModel_, &ArchiveViewModel::listingChanged, this, &ConvertArchiveSheet::refresh);
    connect(&viewModel_, &ArchiveViewModel::showConvertSheetChanged, this,
            [this] { follow(viewModel_.showConvertSheet()); });
    // refresh runs before follow, so a sheet opened at once already shows the right format.
    refresh();
    follow(viewModel_.showConvertSheet());
}

void ConvertArchiveSheet::refresh() {
    const auto& listing = viewModel_.listing();
    badge_->setVisible(listing.has_value());
    if (listing) badge_->setText(QString::fromStdString(listing->info().formatName));
}

void ConvertArchiveSheet::confirm() {
    // Guards Return, which reaches confirm even while the button is disabled.
    if (convert_->isEnabled()) viewModel_.promptSaveAndConvertArchive();
}

void ConvertArchiveSheet::cancelSheet() {
    // Only the flag is cleared; the sheet closes when showConvertSheetChanged reaches
    // follow(false).
    viewModel_.setShowConvertSheet(false);
}

QWidget* ConvertArchiveSheet::initialFocus() const {
    // Convert takes the keyboard on opening, so Return converts right away.
    return convert_;
}

}  // namespace kelvane::app
