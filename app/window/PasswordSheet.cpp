/*
 * Shows the view model's password prompt as a sheet and mirrors its state both ways. Typing is
 * pushed to the view model through textEdited, while the view model's input, error and visibility
 * signals drive refresh and follow. Texts are assigned in a language follower, so a change of
 * language can reset them together. Unlock and Cancel reach confirm and cancelSheet, which only
 * forward to the view model.
 */
#include "window/PasswordSheet.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/LanguageFollower.hpp"
#include "window/PasswordField.hpp"
#include "window/ProminentButton.hpp"
#include "window/RoundedPanel.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

const QColor kErrorRed(Qt::red);

}  // namespace

PasswordSheet::PasswordSheet(ArchiveViewModel& viewModel, QWidget* parentWindow)
    : BoundSheet(viewModel, parentWindow, kWidth),
      hint_(new QLabel(this)),
      errorBox_(new RoundedPanel(kErrorRed, 0.1, 7, this)),
      error_(new QLabel(errorBox_)),
      password_(new PasswordField(this)),
      cancel_(SheetParts::plainButton(QString(), this)),
      unlock_(new ProminentButton(QString(), this)) {
    password_->setObjectName(QStringLiteral("sheetPassword"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    unlock_->setObjectName(QStringLiteral("unlock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(SheetParts::lockIcon(this));
    auto* title = new QLabel(this);
    title->setFont(SheetFonts::headline());
    header->addWidget(title, 1);
    column->addLayout(header);

    hint_->setFont(SheetFonts::callout());
    hint_->setWordWrap(true);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint_);

    auto* errorLayout = new QHBoxLayout(errorBox_);
    errorLayout->setContentsMargins(8, 8, 8, 8);
    QFont errorFont = SheetFonts::caption(QFont::Medium);
    error_->setFont(errorFont);
    error_->setWordWrap(true);
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    error_->setPalette(red);
    errorLayout->addWidget(error_);
    column->addWidget(errorBox_);

    column->addWidget(password_);
    // All visible texts are set in this callback rather than in the constructor body, so they can
    // be reassigned together. The title label is captured because no member holds it.
    LanguageFollower::follow(viewModel_, this, [this, title] {
        setWindowTitle(text(S::passwordPromptTitle()));
        title->setText(text(S::passwordPromptTitle()));
        hint_->setText(text(S::passwordPromptHint()));
        password_->retranslate(text(S::t("Password", "Parola")));
        cancel_->setText(SheetParts::literal(text(S::cancel())));
        unlock_->setText(SheetParts::literal(text(S::unlockArchive())));
    });
    // textEdited fires only for user edits, never for setText. So refresh writing the view model's
    // value back into the field does not loop back into setPasswordSheetInput.
    connect(password_, &QLineEdit::textEdited, &viewModel_,
            &ArchiveViewModel::setPasswordSheetInput);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(unlock_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &PasswordSheet::cancelSheet);
    connect(unlock_, &QPushButton::clicked, this, &PasswordSheet::confirm);

    // Both signals lead to the same refresh, which rereads input and error from the view model
    // each time.
    for (auto signal : {&ArchiveViewModel::passwordSheetInputChanged,
                        &ArchiveViewModel::passwordSheetErrorChanged}) {
        connect(&viewModel_, signal, this, &PasswordSheet::refresh);
    }
    connect(&viewModel_, &ArchiveViewModel::showPasswordSheetChanged, this,
            [this] { follow(viewModel_.showPasswordSheet()); });
    // The field, Unlock's state and the error box are brought in line with the view model before
    // follow acts on the current visibility.
    refresh();
    follow(viewModel_.showPasswordSheet());
}

void PasswordSheet::refresh() {
    const QString& typed = viewModel_.passwordSheetInput();
    // setText resets the field's cursor and undo history. So it runs only when the view model's
    // text differs from what is shown.
    if (password_->text() != typed) password_->setText(typed);
    unlock_->setEnabled(!typed.isEmpty());
    const auto& error = viewModel_.passwordSheetError();
    const bool errorVisible = error.has_value();
    // Logs only when a different message arrives, so refreshes caused by typing don't log the same
    // error again.
    if (errorVisible && error_->text() != *error) {
        qCInfo(interfaceLog).noquote() << "password sheet error:" << *error;
    }
    error_->setText(error.value_or(QString()));
    // isVisibleTo(this) ignores whether the sheet itself is shown, so the comparison also holds
    // while hidden. The height is refitted only when the box actually appears or disappears.
    if (errorBox_->isVisibleTo(this) != errorVisible) {
        errorBox_->setVisible(errorVisible);
        fitHeight();
    }
}

void PasswordSheet::confirm() {
    viewModel_.submitPasswordSheet();
}

void PasswordSheet::cancelSheet() {
    viewModel_.cancelPasswordSheet();
}

QWidget* PasswordSheet::initialFocus() const {
    return password_;
}

}  // namespace kelvane::app
