// The question an extraction asks about a file already where it would write one: the file,
// its folder, what is there against what the archive holds, and Replace, Skip or Keep Both,
// for this file or (with "Apply to All") for every file still to come. Return skips, which
// never loses anything; Escape cancels the whole extraction.
#pragma once

#include "window/BoundSheet.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelvane::app {

class CapsuleBadge;
class MiddleElidedLabel;

class OverwriteQuestionSheet final : public BoundSheet {
    Q_OBJECT

public:
    OverwriteQuestionSheet(ArchiveViewModel& viewModel, QWidget* parentWindow);

    static constexpr int kWidth = 470;

    [[nodiscard]] QLabel* title() const { return title_; }
    [[nodiscard]] QLabel* existingFacts() const { return existing_; }
    [[nodiscard]] QLabel* incomingFacts() const { return incoming_; }
    [[nodiscard]] QCheckBox* applyToAll() const { return applyToAll_; }
    [[nodiscard]] QPushButton* replaceButton() const { return replace_; }
    [[nodiscard]] QPushButton* skipButton() const { return skip_; }
    [[nodiscard]] QPushButton* keepBothButton() const { return keepBoth_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

protected:
    void refresh() override;
    // Return: Skip.
    void confirm() override;
    void cancelSheet() override;
    [[nodiscard]] QWidget* initialFocus() const override;

private:
    void answer(int answer);

    QLabel* title_;
    CapsuleBadge* badge_;
    MiddleElidedLabel* folder_;
    QLabel* existing_;
    QLabel* incoming_;
    QCheckBox* applyToAll_;
    QPushButton* cancel_;
    QPushButton* keepBoth_;
    QPushButton* skip_;
    QPushButton* replace_;
};

}  // namespace kelvane::app
