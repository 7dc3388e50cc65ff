// A password field: hidden text, a word as placeholder (dots would look filled in), and an
// eye at its end that shows or hides what was typed.
#pragma once

#include <QLineEdit>

class QAction;

namespace kelvane::app {

class PasswordField final : public QLineEdit {
    Q_OBJECT

public:
    explicit PasswordField(QWidget* parent = nullptr);

    [[nodiscard]] bool isShowingText() const { return echoMode() == QLineEdit::Normal; }
    void setShowingText(bool show);
    [[nodiscard]] QAction* revealToggle() const { return reveal_; }

    // Placeholder and the toggle's tooltip in the current language.
    void retranslate(const QString& placeholder);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshToggle();

    QAction* reveal_;
};

}  // namespace kelvane::app
