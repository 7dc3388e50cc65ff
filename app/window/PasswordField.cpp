/*
 * Keeps a QLineEdit's echo mode and a checkable trailing action in step. Toggling the action
 * switches between hidden and normal text, and each change redraws the action's eye icon and
 * tooltip from the current mode and palette.
 */
#include "window/PasswordField.hpp"

#include <QAction>
#include <QEvent>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

// Starts hidden with the action unchecked, so the two agree from the start; retranslate at the end
// also draws the first icon and tooltip.
PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent), reveal_(new QAction(this)) {
    setEchoMode(QLineEdit::Password);
    reveal_->setObjectName(QStringLiteral("showPassword"));
    reveal_->setCheckable(true);
    addAction(reveal_, QLineEdit::TrailingPosition);
    connect(reveal_, &QAction::toggled, this, &PasswordField::setShowingText);
    retranslate(qs(S::t("Password", "Parola")));
}

void PasswordField::setShowingText(bool show) {
    setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    // When called from code, the action is brought into line. Its toggled signal then calls back
    // here once, finds the states equal and stops.
    if (reveal_->isChecked() != show) reveal_->setChecked(show);
    refreshToggle();
}

void PasswordField::retranslate(const QString& placeholder) {
    setPlaceholderText(placeholder);
    refreshToggle();
}

void PasswordField::refreshToggle() {
    const bool showing = isShowingText();
    reveal_->setIcon(
        SymbolIcon::bundledIcon(showing ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                                WindowStyle::secondary(palette())));
    reveal_->setToolTip(showing ? qs(S::t("Hide Password", "Parolayı Gizle"))
                                : qs(S::t("Show Password", "Parolayı Göster")));
}

void PasswordField::changeEvent(QEvent* event) {
    // The icon is tinted from the palette's secondary colour, so a theme or palette switch must
    // redraw it.
    if (event->type() == QEvent::PaletteChange) refreshToggle();
    QLineEdit::changeEvent(event);
}

}  // namespace kelvane::app
