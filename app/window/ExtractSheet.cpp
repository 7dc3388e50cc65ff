/*
 * Builds the extract sheet's controls and keeps them bound to the state object in both directions.
 * Each control writes its value into the state object through a setter as soon as the user changes
 * it. Whenever one of the listed state signals fires while the sheet is visible, refresh reads
 * every value back into the controls. Check boxes are blocked while refresh writes them, so a read
 * never echoes back into the state. Labels are filled by a language follower, and whether the
 * sheet shows is passed to follow from showExtractSheet.
 */
#include "window/ExtractSheet.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/CapsuleBadge.hpp"
#include "window/LanguageFollower.hpp"
#include "window/LeftToRightText.hpp"
#include "window/MiddleElidedLabel.hpp"
#include "window/PasswordField.hpp"
#include "window/PlatformText.hpp"
#include "window/ProminentButton.hpp"
#include "window/RoundedPanel.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

// Turns the std::string returned by the localization and formatter calls into a QString, reading
// it as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

ExtractSheet::ExtractSheet(ArchiveViewModel& viewModel, QWidget* parentWindow)
    : BoundSheet(viewModel, parentWindow, kWidth),
      badge_(new CapsuleBadge(QFont::DemiBold, 9, 3, this)),
      destination_(new MiddleElidedLabel(this)),
      chooseFolder_(SheetParts::plainButton(QString(), this)),
      smartSubfolder_(new QCheckBox(this)),
      overwrite_(new QComboBox(this)),
      passwordBlock_(new QWidget(this)),
      password_(new PasswordField(this)),
      reveal_(new QCheckBox(this)),
      cancel_(SheetParts::plainButton(QString(), this)),
      start_(new ProminentButton(QString(), this)) {
    chooseFolder_->setObjectName(QStringLiteral("chooseFolder"));
    password_->setObjectName(QStringLiteral("extractPassword"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    start_->setObjectName(QStringLiteral("startExtract"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(15);

    auto* header = new QHBoxLayout;
    title_ = SheetParts::addHeaderLabel(header, QStringLiteral("arrow.up.doc.on.clipboard"),
                                        QString(), this);
    header->addStretch(1);
    header->addWidget(badge_);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    auto* destinationBlock = new QVBoxLayout;
    destinationBlock->setSpacing(6);
    auto* destinationTitle = new QLabel(this);
    destinationTitle->setFont(SheetFonts::caption(QFont::DemiBold));
    destinationBlock->addWidget(destinationTitle);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->setSpacing(8);
    auto* pathBox = new RoundedPanel(QPalette::WindowText, 0.06, 7, this);
    auto* pathLayout = new QHBoxLayout(pathBox);
    pathLayout->setContentsMargins(9, 6, 9, 6);
    destination_->setFont(SheetFonts::monospacedCaption());
    destination_->setReadsLeftToRight(true);
    pathLayout->addWidget(destination_);
    destinationRow->addWidget(pathBox, 1);
    destinationRow->addWidget(chooseFolder_);
    destinationBlock->addLayout(destinationRow);
    column->addLayout(destinationBlock);
    // Choosing a folder happens in the state object; the new path reaches the label through
    // extractDestinationChanged and refresh.
    connect(chooseFolder_, &QPushButton::clicked, &viewModel_,
            &ArchiveViewModel::chooseExtractDestinationFolder);

    smartSubfolder_->setFont(SheetFonts::callout());
    column->addWidget(smartSubfolder_);
    connect(smartSubfolder_, &QCheckBox::toggled, &viewModel_,
            &ArchiveViewModel::setExtractSmartSubfolder);

    auto* overwriteRow = new QHBoxLayout;
    auto* overwriteTitle = new QLabel(this);
    overwriteTitle->setBuddy(overwrite_);
    overwriteRow->addWidget(overwriteTitle);
    // Adds one blank item per overwrite mode; the follower below fills their texts. Index i stands
    // for allCases()[i], while texts and the current index are set by ordinal(), so ordinal() must
    // equal each mode's position in allCases().
    for (std::size_t i = 0; i < ExtractOverwriteMode::allCases().size(); ++i)
        overwrite_->addItem(QString());
    overwriteRow->addWidget(overwrite_, 1);
    column->addLayout(overwriteRow);
    // activated fires only on a user choice, not on the setCurrentIndex in refresh, so refreshing
    // the picker never writes back to the state.
    connect(overwrite_, &QComboBox::activated, this, [this](int index) {
        viewModel_.setExtractOverwriteMode(
            ExtractOverwriteMode::allCases()[static_cast<std::size_t>(index)]);
    });

    auto* passwordColumn = new QVBoxLayout(passwordBlock_);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(4);
    auto* passwordTitle = new QLabel(passwordBlock_);
    passwordTitle->setFont(SheetFonts::caption(QFont::DemiBold));
    passwordColumn->addWidget(passwordTitle);
    // Parenting the field to passwordBlock_ means hiding that block in refresh also hides the
    // field and its title.
    password_->setParent(passwordBlock_);
    passwordColumn->addWidget(password_);
    column->addWidget(passwordBlock_);
    // textEdited fires only for typing, not for the setText in refresh, so a refresh cannot loop
    // back into the state.
    connect(password_, &QLineEdit::textEdited, &viewModel_,
            &ArchiveViewModel::setExtractPasswordInput);

    reveal_->setFont(SheetFonts::callout());
    column->addWidget(reveal_);
    // toggled also fires for programmatic changes, which is why refresh wraps its setChecked calls
    // in signal blockers.
    connect(reveal_, &QCheckBox::toggled, &viewModel_, &ArchiveViewModel::setExtractOpenInFinder);

    column->addWidget(SheetParts::divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(start_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &ExtractSheet::cancelSheet);
    // Sets every visible text in one place, so a language change retranslates the whole sheet; the
    // captured label pointers stay valid because the labels are children of this sheet.
    LanguageFollower::follow(viewModel_, this, [=, this] {
        setWindowTitle(text(S::extractSheetTitle()));
        destinationTitle->setText(text(S::extractTargetFolder()));
        chooseFolder_->setText(SheetParts::literal(text(S::chooseFolder())));
        smartSubfolder_->setText(SheetParts::literal(text(S::smartSubfolderToggle())));
        overwriteTitle->setText(text(S::t("If File Exists", "Çakışma Durumu")));
        for (const ExtractOverwriteMode mode : ExtractOverwriteMode::allCases()) {
            overwrite_->setItemText(static_cast<int>(mode.ordinal()),
                                    text(S::overwriteLabel(mode)));
        }
        passwordTitle->setText(text(S::passwordOptionalLabel()));
        password_->retranslate(text(S::t("Password", "Parola")));
        reveal_->setText(SheetParts::literal(PlatformText::revealInFileManagerWhenDone()));
        cancel_->setText(SheetParts::literal(text(S::cancel())));
        start_->setText(SheetParts::literal(text(S::startExtract())));
    });
    connect(start_, &QPushButton::clicked, this, &ExtractSheet::confirm);

    // A hidden sheet skips refresh; the state is read again when it is shown.
    for (auto signal :
         {&ArchiveViewModel::extractSelectedOnlyChanged,
          &ArchiveViewModel::extractDestinationChanged,
          &ArchiveViewModel::extractSmartSubfolderChanged,
          &ArchiveViewModel::extractOverwriteModeChanged,
          &ArchiveViewModel::extractOpenInFinderChanged,
          &ArchiveViewModel::extractPasswordInputChanged, &ArchiveViewModel::listingChanged,
          &ArchiveViewModel::selectedEntryIDsChanged,
          &ArchiveViewModel::selectedTotalBytesChanged}) {
        connect(&viewModel_, signal, this, [this] {
            if (isVisible()) refresh();
        });
    }
    connect(&viewModel_, &ArchiveViewModel::showExtractSheetChanged, this,
            [this] { follow(viewModel_.showExtractSheet()); });
    // Applies the current showExtractSheet once at construction, since the connection above only
    // reacts to later changes.
    follow(viewModel_.showExtractSheet());
}

// Copies the whole extract state into the controls; the blocks that follow only hide what does not
// apply.
void ExtractSheet::refresh() {
    const ArchiveViewModel& state = viewModel_;
    const bool selectedOnly = state.extractSelectedOnly();
    title_->setText(text(selectedOnly ? S::extractSelected() : S::extractAll()));
    const auto& listing = state.listing();
    // The badge describes what will be extracted. With 3 selected entries it reads "3 items · "
    // plus their size; for the whole archive it shows the listing's file count and uncompressed
    // size; with neither, it is hidden. The size is isolated as left-to-right text so it stays in
    // order inside right-to-left text.
    if (selectedOnly) {
        badge_->setText(
            text(S::countText("%d items", "%d öğe", "1 item",
                              static_cast<std::int64_t>(state.selectedEntryIDs().size()))) +
            QStringLiteral(" · ") +
            LeftToRightText::isolated(text(ByteSizeFormatter::format(state.selectedTotalBytes()))));
        badge_->show();
    } else if (listing) {
        badge_->setText(text(S::filesCountText(listing->info().fileCount)) + QStringLiteral(" · ") +
                        LeftToRightText::isolated(text(
                            ByteSizeFormatter::format(listing->info().totalUncompressedSize))));
        badge_->show();
    } else {
        badge_->hide();
    }
    destination_->setText(state.extractDestination());
    {
        // Without the blocker, setChecked would emit toggled and write the value straight back
        // into the state.
        const QSignalBlocker quiet(smartSubfolder_);
        smartSubfolder_->setChecked(state.extractSmartSubfolder());
    }
    // The smart subfolder option applies only when extracting the whole archive.
    smartSubfolder_->setVisible(!selectedOnly);
    overwrite_->setCurrentIndex(static_cast<int>(state.extractOverwriteMode().ordinal()));
    // Without a listing, or when no entry is encrypted, the password row stays hidden.
    passwordBlock_->setVisible(listing && listing->info().hasEncryptedEntries);
    // Setting the text only when it differs keeps the cursor and undo history intact while the
    // user types, because setText resets both.
    if (password_->text() != state.extractPasswordInput()) {
        password_->setText(state.extractPasswordInput());
    }
    {
        const QSignalBlocker quiet(reveal_);
        reveal_->setChecked(state.extractOpenInFinder());
    }
    // Refits the height because rows may just have been shown or hidden.
    fitHeight();
}

void ExtractSheet::confirm() {
    viewModel_.executeExtract();
}

void ExtractSheet::cancelSheet() {
    // Closing goes through the state object, and the sheet hides in response to
    // showExtractSheetChanged.
    viewModel_.setShowExtractSheet(false);
}

QWidget* ExtractSheet::initialFocus() const {
    // Keyboard focus starts on the folder button.
    return chooseFolder_;
}

}  // namespace kelvane::app
