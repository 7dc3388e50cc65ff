/*
 * Walks `asked_` with `current_`, turning each answer into an entry in one of the three lists of
 * `decisions_`, and sets `question_` for the file at `current_`. `ask` resets all of this and
 * `answer` advances it. `finish` hands the decisions to `decided_` once nothing is left; `cancel`
 * drops them without calling it.
 */
#include "state/OverwritePrompt.hpp"

#include <QFileInfo>
#include <utility>

namespace kelvane::app {

void OverwritePrompt::ask(const QString& archiveName, std::vector<ExtractionConflict> conflicts,
                          Decided decided) {
    const bool wasShown = isShown();
    archiveName_ = archiveName;
    asked_.clear();
    current_ = 0;
    // Any earlier extraction's decisions and callback are dropped without being called.
    decisions_ = {};
    decided_ = std::move(decided);
    for (ExtractionConflict& conflict : conflicts) {
        if (conflict.looksUnchanged()) {
            decisions_.skip.push_back(conflict.entry);
        } else {
            asked_.push_back(std::move(conflict));
        }
    }
    // When every conflict looks unchanged, no question appears and `decided` runs at once with
    // only skips.
    if (asked_.empty()) {
        question_.reset();
        if (wasShown) {
            emit questionChanged();
            emit isShownChanged();
        }
        finish();
        return;
    }
    showCurrent();
    if (!wasShown) emit isShownChanged();
}

void OverwritePrompt::answer(OverwriteAnswer answer, bool forAll) {
    if (!isShown()) return;
    // For example, with five asked and the second showing (`current_` 1): for all, files 2 to 5
    // are decided and handed over; for one, only file 2 is decided, then question 3 of 5 shows.
    const std::size_t last = forAll ? asked_.size() : current_ + 1;
    for (; current_ < last; ++current_) decide(asked_[current_], answer);
    if (current_ < asked_.size()) {
        showCurrent();
        return;
    }
    question_.reset();
    emit questionChanged();
    emit isShownChanged();
    finish();
}

void OverwritePrompt::cancel() {
    if (!isShown()) return;
    asked_.clear();
    decisions_ = {};
    decided_ = nullptr;
    question_.reset();
    emit questionChanged();
    emit isShownChanged();
}

void OverwritePrompt::decide(const ExtractionConflict& conflict, OverwriteAnswer answer) {
    switch (answer) {
        case OverwriteAnswer::replace:
            decisions_.replace.push_back(conflict.entry);
            break;
        case OverwriteAnswer::skip:
            decisions_.skip.push_back(conflict.entry);
            break;
        case OverwriteAnswer::keepBoth:
            decisions_.keepBoth.push_back(conflict.entry);
            break;
    }
}

void OverwritePrompt::showCurrent() {
    const ExtractionConflict& conflict = asked_[current_];
    // The question names the folder that contains the path in the way.
    const QFileInfo place(QString::fromStdString(conflict.path.string()));
    question_ =
        OverwriteQuestion{archiveName_,
                          QString::fromUtf8(conflict.entry.name().data(),
                                            static_cast<qsizetype>(conflict.entry.name().size())),
                          place.absolutePath(),
                          conflict.existingIsFolder,
                          conflict.existingSize,
                          conflict.existingModified,
                          conflict.entry.uncompressedSize(),
                          conflict.entry.modifiedDate(),
                          current_ + 1,
                          asked_.size()};
    emit questionChanged();
}

void OverwritePrompt::finish() {
    // Members are emptied before the callback runs, so it may call `ask` again for another
    // extraction without that new state being cleared afterwards.
    Decided decided = std::move(decided_);
    decided_ = nullptr;
    ExtractionDecisions decisions = std::move(decisions_);
    decisions_ = {};
    asked_.clear();
    if (decided) decided(std::move(decisions));
}

}  // namespace kelvane::app
