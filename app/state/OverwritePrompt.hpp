// The question an extraction asks before it runs when files of the archive would land where
// something already is: one file at a time, Replace, Skip or Keep Both, each answer for that
// file or for it and all the files still to come. The tools cannot ask while they run, so
// the answers are gathered first and handed over as the decisions the extraction runs with.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "model/ExtractionConflict.hpp"
#include "model/ExtractionDecisions.hpp"
#include "state/OverwriteAnswer.hpp"
#include "state/OverwriteQuestion.hpp"

namespace kelvane::app {

class OverwritePrompt final : public QObject {
    Q_OBJECT

public:
    using Decided = std::function<void(ExtractionDecisions decisions)>;

    using QObject::QObject;

    [[nodiscard]] bool isShown() const { return question_.has_value(); }
    // The file asked about now; none while nothing is asked.
    [[nodiscard]] const std::optional<OverwriteQuestion>& question() const { return question_; }

    // Asks about each of `conflicts` in turn, files as an earlier extraction left them
    // excepted (those are skipped unasked: writing them again changes nothing). `decided`
    // gets every decision, unasked ones included, once the last question is answered; at
    // once when nothing is left to ask. A question already shown is dropped.
    void ask(const QString& archiveName, std::vector<ExtractionConflict> conflicts,
             Decided decided);
    // Decides the file asked about, or, with `forAll`, it and every file still to come;
    // then asks the next or hands the decisions over.
    void answer(OverwriteAnswer answer, bool forAll);
    // Drops the question and its extraction; nothing is handed over.
    void cancel();

signals:
    void questionChanged();
    void isShownChanged();

private:
    void decide(const ExtractionConflict& conflict, OverwriteAnswer answer);
    void showCurrent();
    void finish();

    QString archiveName_;
    std::vector<ExtractionConflict> asked_;
    std::size_t current_ = 0;
    ExtractionDecisions decisions_;
    Decided decided_;
    std::optional<OverwriteQuestion> question_;
};

}  // namespace kelvane::app
