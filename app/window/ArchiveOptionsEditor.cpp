/*
 * Builds the shared create/convert options form and keeps it in step with the view model's create
 * options. Each user change goes through edit or withFormat, which copy the options, change them
 * and write them back. createOptionsChanged then calls refresh, which mirrors the options into the
 * widgets and shows only the blocks the format supports. layoutChanged tells the enclosing sheet
 * its height may have changed. confirmationChanged tells it the password match may have changed.
 */
#include "window/ArchiveOptionsEditor.hpp"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/ChipButton.hpp"
#include "window/LanguageFollower.hpp"
#include "window/LeftToRightText.hpp"
#include "window/SheetFonts.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QLabel* sectionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Section titles share a demi-bold caption font in the placeholder colour.
    label->setFont(SheetFonts::caption(QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

// Every widget is created with this editor or one of its blocks as parent, so Qt deletes them with
// the editor.
ArchiveOptionsEditor::ArchiveOptionsEditor(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      compression_(new QComboBox(this)),
      splitBlock_(new QWidget(this)),
      encryptionBlock_(new QWidget(this)),
      password_(new PasswordField(this)),
      confirmation_(new PasswordField(this)),
      mismatch_(new QLabel(this)),
      encryptNames_(new QCheckBox(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Format chips.
    auto* formatBlock = new QVBoxLayout;
    formatBlock->setSpacing(5);
    QLabel* formatTitle = sectionLabel(this);
    formatBlock->addWidget(formatTitle);
    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(5);
    // refresh and formatChip find a chip by the format's ordinal, so the chips must be pushed in
    // ordinal order.
    for (const ArchiveCreateFormat format : ArchiveCreateFormat::allCases()) {
        const std::string_view extension = format.fileExtension();
        auto* chip = new ChipButton(
            QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())).toUpper(),
            {}, this);
        // A format click goes through withFormat, which also clears the password and volume split
        // the new format cannot keep.
        connect(chip, &ChipButton::clicked, this, [this, format] {
            viewModel_.setCreateOptions(withFormat(viewModel_.createOptions(), format));
        });
        // The object name is "format_" plus the lower-cased extension.
        chip->setObjectName(QStringLiteral("format_") + chip->text().toLower());
        formatChips_.push_back(chip);
        formatRow->addWidget(chip, 1);
    }
    formatBlock->addLayout(formatRow);
    column->addLayout(formatBlock);

    // Compression picker.
    auto* compressionRow = new QHBoxLayout;
    auto* compressionTitle = new QLabel(this);
    compressionTitle->setBuddy(compression_);
    compressionRow->addWidget(compressionTitle);
    // The items start empty; the language follower names them, and each item's index is the
    // level's ordinal.
    for (std::size_t i = 0; i < CompressionLevel::allCases().size(); ++i)
        compression_->addItem(QString());
    compression_->setObjectName(QStringLiteral("compressionLevel"));
    compression_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    compressionRow->addWidget(compression_, 1);
    // activated fires only for the user's own choice, so refresh setting the index does not write
    // back.
    connect(compression_, &QComboBox::activated, this, [this](int index) {
        edit([index](CreateArchiveOptions& options) {
            // The index is used unchecked as a position in allCases.
            options.compressionLevel =
                CompressionLevel::allCases()[static_cast<std::size_t>(index)];
        });
    });
    column->addLayout(compressionRow);

    // Volume-size chips.
    auto* splitColumn = new QVBoxLayout(splitBlock_);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(5);
    QLabel* splitTitle = sectionLabel(splitBlock_);
    splitColumn->addWidget(splitTitle);
    auto* splitRow = new QHBoxLayout;
    splitRow->setSpacing(5);
    for (const VolumeSplitPreset preset : VolumeSplitPreset::allCases()) {
        // "100 MB" keeps its order in a right-to-left window; "Single File" is a word.
        auto* chip = new ChipButton(QString(),
                                    {.pointSize = 10.5,
                                     .selectedWeight = QFont::DemiBold,
                                     .normalWeight = QFont::Normal,
                                     .cornerRadius = 6,
                                     .verticalPadding = 5},
                                    splitBlock_);
        // Each chip captures its preset, so the chip's position does not matter when it is
        // clicked.
        connect(chip, &ChipButton::clicked, this, [this, preset] {
            edit([preset](CreateArchiveOptions& options) { options.volumeSplit = preset; });
        });
        // Names run "split_0", "split_1" and so on, by position.
        chip->setObjectName(QStringLiteral("split_%1").arg(splitChips_.size()));
        splitChips_.push_back(chip);
        splitRow->addWidget(chip, 1);
    }
    splitColumn->addLayout(splitRow);
    column->addWidget(splitBlock_);

    // Password block.
    auto* encryptionColumn = new QVBoxLayout(encryptionBlock_);
    encryptionColumn->setContentsMargins(0, 0, 0, 0);
    encryptionColumn->setSpacing(6);
    QLabel* encryptionTitle = sectionLabel(encryptionBlock_);
    encryptionColumn->addWidget(encryptionTitle);
    password_->setObjectName(QStringLiteral("archivePassword"));
    encryptionColumn->addWidget(password_);
    // textEdited fires only for typing, not for setText in refresh, so mirroring the options does
    // not feed back.
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // `typed` is captured by reference, which holds because edit runs the change before
        // returning.
        edit([&typed](CreateArchiveOptions& options) { options.password = typed.toStdString(); });
    });
    // A password typed once could hold a typo nobody sees; the archive would be lost.
    confirmation_->setObjectName(QStringLiteral("archivePasswordConfirmation"));
    encryptionColumn->addWidget(confirmation_);
    // The repetition is never stored in the options; it only drives the mismatch label and
    // confirmationChanged.
    connect(confirmation_, &QLineEdit::textEdited, this,
            &ArchiveOptionsEditor::refreshConfirmation);
    // Showing one shows both: the user compares them.
    connect(password_->revealToggle(), &QAction::toggled, confirmation_,
            &PasswordField::setShowingText);
    connect(confirmation_->revealToggle(), &QAction::toggled, password_,
            &PasswordField::setShowingText);
    mismatch_->setObjectName(QStringLiteral("passwordMismatch"));
    mismatch_->setFont(SheetFonts::caption(QFont::Medium));
    QPalette red = mismatch_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    mismatch_->setPalette(red);
    encryptionColumn->addWidget(mismatch_);
    encryptNames_->setObjectName(QStringLiteral("encryptNames"));
    encryptNames_->setFont(SheetFonts::caption());
    encryptionColumn->addWidget(encryptNames_);
    // toggled also fires for setChecked, so refresh blocks this box's signals while it sets it.
    connect(encryptNames_, &QCheckBox::toggled, this, [this](bool on) {
        edit([on](CreateArchiveOptions& options) { options.encryptFileNames = on; });
    });
    column->addWidget(encryptionBlock_);

    // Sets every visible text, since the widgets were built with empty text; the title labels are
    // captured by pointer.
    LanguageFollower::follow(viewModel_, this, [=, this] {
        formatTitle->setText(text(S::archiveFormatLabel()));
        compressionTitle->setText(text(S::compressionLevelLabel()));
        for (const CompressionLevel level : CompressionLevel::allCases()) {
            // Items are addressed by ordinal, which matches the order they were added in.
            compression_->setItemText(static_cast<int>(level.ordinal()),
                                      text(S::compressionLabel(level)));
        }
        splitTitle->setText(text(S::splitVolumesLabel()));
        for (const VolumeSplitPreset preset : VolumeSplitPreset::allCases()) {
            // "100 MB" keeps its order in a right-to-left window; "Single File" is a word.
            splitChips_[preset.ordinal()]->setText(
                preset == VolumeSplitPreset::none
                    ? text(S::volumeSplitLabel(preset))
                    : LeftToRightText::isolated(text(S::volumeSplitLabel(preset))));
        }
        encryptionTitle->setText(text(S::encryptPasswordLabel()));
        password_->retranslate(text(S::t("Password", "Parola")));
        confirmation_->retranslate(text(S::t("Repeat Password", "Parolayı Tekrarla")));
        mismatch_->setText(text(S::t("The passwords do not match.", "Parolalar eşleşmiyor.")));
        encryptNames_->setText(SheetParts::literal(text(S::encryptNamesToggle())));
    });

    connect(&viewModel_, &ArchiveViewModel::createOptionsChanged, this,
            &ArchiveOptionsEditor::refresh);
    // Shows the current options at once, before any change signal arrives.
    refresh();
}

// Example: choosing a format without encryption clears the password and the name flag, and one
// without volumes resets the split to none. The other options carry over.
CreateArchiveOptions ArchiveOptionsEditor::withFormat(CreateArchiveOptions options,
                                                      ArchiveCreateFormat format) {
    options.format = format;
    if (!format.supportsEncryption()) {
        options.password.clear();
        options.encryptFileNames = false;
    }
    if (!format.supportsSplitVolumes()) options.volumeSplit = VolumeSplitPreset::none;
    return options;
}

void ArchiveOptionsEditor::edit(const std::function<void(CreateArchiveOptions&)>& change) {
    // Read, change, write back: only the field the lambda touches differs from the current
    // options.
    CreateArchiveOptions options = viewModel_.createOptions();
    change(options);
    viewModel_.setCreateOptions(options);
}

bool ArchiveOptionsEditor::passwordsMatch() const {
    const CreateArchiveOptions& options = viewModel_.createOptions();
    // Nothing to confirm counts as a match: a format without encryption, or an empty password.
    if (!options.format.supportsEncryption() || options.password.empty()) return true;
    return confirmation_->text() == QString::fromStdString(options.password);
}

bool ArchiveOptionsEditor::showsMismatch() const {
    // Said once the repetition is as long as the password or longer, not at every key.
    const CreateArchiveOptions& options = viewModel_.createOptions();
    // Example: with password "abc", the repetition "ab" shows nothing yet, while "abx" or "abcd"
    // shows the mismatch.
    return !passwordsMatch() &&
           confirmation_->text().size() >= QString::fromStdString(options.password).size();
}

void ArchiveOptionsEditor::refreshConfirmation() {
    const bool mismatchVisible = showsMismatch();
    // isVisibleTo is used, so the check holds even while the window itself is hidden. The layout
    // is redone only when visibility flips.
    if (mismatch_->isVisibleTo(this) != mismatchVisible) {
        mismatch_->setVisible(mismatchVisible);
        layout()->invalidate();
        layout()->activate();
        updateGeometry();
        emit layoutChanged();
    }
    // Sent on every key, since whether the passwords match can change even when the label does
    // not.
    emit confirmationChanged();
}

ChipButton* ArchiveOptionsEditor::formatChip(ArchiveCreateFormat format) const {
    // Unchecked indexing: the format's ordinal must be below the number of chips.
    return formatChips_[format.ordinal()];
}

ChipButton* ArchiveOptionsEditor::splitChip(std::size_t position) const {
    // at throws std::out_of_range for a position past the last chip.
    return splitChips_.at(position);
}

void ArchiveOptionsEditor::refresh() {
    const CreateArchiveOptions& options = viewModel_.createOptions();
    for (std::size_t i = 0; i < formatChips_.size(); ++i) {
        formatChips_[i]->setChecked(i == options.format.ordinal());
    }
    for (std::size_t i = 0; i < splitChips_.size(); ++i) {
        splitChips_[i]->setChecked(i == options.volumeSplit.ordinal());
    }
    {
        // Blocked so setting the index sends no change signal from the combo box.
        const QSignalBlocker quiet(compression_);
        compression_->setCurrentIndex(static_cast<int>(options.compressionLevel.ordinal()));
    }
    const QString password = QString::fromStdString(options.password);
    // Set only when different, so the field is not reset while its own edit comes back.
    if (password_->text() != password) password_->setText(password);
    // A cleared password (a reset, a format that does not encrypt) clears its repetition.
    if (password.isEmpty() && !confirmation_->text().isEmpty()) confirmation_->clear();
    {
        const QSignalBlocker quiet(encryptNames_);
        encryptNames_->setChecked(options.encryptFileNames);
    }
    const bool splitVisible = options.format.supportsSplitVolumes();
    const bool encryptionVisible = options.format.supportsEncryption();
    // The name toggle shows only for 7z, and only once a password is set.
    const bool namesVisible =
        options.format == ArchiveCreateFormat::sevenZ && !options.password.empty();
    const bool mismatchVisible = showsMismatch();
    // Worked out before any setVisible call, since those calls change what isVisibleTo answers.
    const bool changed = mismatch_->isVisibleTo(this) != mismatchVisible ||
                         splitBlock_->isVisibleTo(this) != splitVisible ||
                         encryptionBlock_->isVisibleTo(this) != encryptionVisible ||
                         encryptNames_->isVisibleTo(this) != namesVisible;
    splitBlock_->setVisible(splitVisible);
    encryptionBlock_->setVisible(encryptionVisible);
    encryptNames_->setVisible(namesVisible);
    mismatch_->setVisible(mismatchVisible);
    emit confirmationChanged();
    if (changed) {
        // Settle this layout now, so the sheet measures the new height at once.
        layout()->invalidate();
        layout()->activate();
        updateGeometry();
        emit layoutChanged();
    }
}

}  // namespace kelvane::app
