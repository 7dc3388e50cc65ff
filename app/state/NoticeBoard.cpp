/*
 * Keeps the notices newest first in `notices_`, with ids from `nextID_`, and the standing
 * questions in a list of their own, with ids from a separate counter, so a notice id and a
 * question id may be equal. Each change to the notices first records the newest text, then calls
 * `announce`. That emits `noticesChanged`, and `messageChanged` only when the newest text differs.
 * A plain notice is tied to a reusable `Countdown` whose timer calls `dismiss` when it runs out,
 * and `remove` frees the countdown of the notice it erases.
 */
#include "state/NoticeBoard.hpp"

#include <algorithm>
#include <utility>

#include "state/DesktopServices.hpp"

namespace kelvane::app {
namespace {

// A notice that goes by itself: neither an error nor one with buttons.
bool isPlain(const Notice& notice) {
    return !notice.isError && notice.actions.empty();
}

// Buttons are not compared, since only plain notices, which have none, are matched.
bool sameText(const Notice& a, const Notice& b) {
    return a.text == b.text && a.isError == b.isError && a.subject == b.subject;
}

}  // namespace

NoticeBoard::NoticeBoard(DesktopServices& desktop, QObject* parent)
    : QObject(parent), desktop_(desktop) {}

NoticeBoard::~NoticeBoard() = default;

std::optional<QString> NoticeBoard::message() const {
    if (notices_.empty()) return std::nullopt;
    return notices_.front().notice.text;
}

NoticeBoard::NoticeID NoticeBoard::show(Notice notice) {
    const std::optional<QString> before = message();
    const bool timesOut = isPlain(notice);
    NoticeID id = 0;
    // The same plain notice again ("Copied to clipboard" twice) is one notice, not two.
    const auto again = std::find_if(notices_.begin(), notices_.end(), [&](const Shown& shown) {
        return shown.timesOut && timesOut && sameText(shown.notice, notice);
    });
    // The repeated notice is erased directly rather than through `remove`, so its countdown keeps
    // its id and is found and restarted below.
    if (again != notices_.end()) {
        id = again->id;
        notices_.erase(again);
    } else {
        id = nextID_++;
    }
    if (isError_ != notice.isError) {
        isError_ = notice.isError;
        emit isErrorChanged();
    }
    notices_.insert(notices_.begin(), Shown{id, std::move(notice), timesOut});
    if (timesOut) {
        Countdown* countdown = nullptr;
        // A countdown already holding this id wins over an idle one (id 0); otherwise the first
        // idle one is reused.
        for (const auto& candidate : countdowns_) {
            if (candidate->id == id || (candidate->id == 0 && countdown == nullptr)) {
                countdown = candidate.get();
            }
        }
        if (countdown == nullptr) {
            // Held by unique_ptr so the pointer captured by the callback stays valid when the
            // vector grows.
            countdown = countdowns_.emplace_back(std::make_unique<Countdown>()).get();
            countdown->timer = desktop_.createTimer([this, countdown] {
                const NoticeID ended = countdown->id;
                // Cleared before `dismiss`, so `remove` does not stop the timer whose callback is
                // running, and the countdown is idle for the next plain notice.
                countdown->id = 0;
                dismiss(ended);
            });
        }
        countdown->id = id;
        countdown->timer->start(kDuration);
    }
    // The oldest beyond the bound go, plain ones before the others.
    while (notices_.size() > kMaxKept) {
        const auto plain = std::find_if(notices_.rbegin(), notices_.rend(),
                                        [](const Shown& shown) { return shown.timesOut; });
        // Turns the reverse iterator into the element it points at. With no plain notice kept, the
        // oldest notice (the last) goes: with 51 kept and none plain, the 51st is removed.
        remove(plain != notices_.rend() ? std::prev(plain.base()) : std::prev(notices_.end()));
    }
    announce(before);
    return id;
}

void NoticeBoard::dismiss(NoticeID id) {
    const auto found = std::find_if(notices_.begin(), notices_.end(),
                                    [id](const Shown& shown) { return shown.id == id; });
    // Nothing changed, so no signal.
    if (found == notices_.end()) return;
    const std::optional<QString> before = message();
    remove(found);
    announce(before);
}

void NoticeBoard::dismissAll() {
    if (notices_.empty()) return;
    const std::optional<QString> before = message();
    notices_.clear();
    // `isError_` is left as it was; every countdown is stopped and made idle.
    for (const auto& countdown : countdowns_) {
        countdown->timer->stop();
        countdown->id = 0;
    }
    announce(before);
}

void NoticeBoard::choose(NoticeID id, std::size_t action) {
    const auto found = std::find_if(notices_.begin(), notices_.end(),
                                    [id](const Shown& shown) { return shown.id == id; });
    if (found == notices_.end() || action >= found->notice.actions.size()) return;
    // Taken away first: the action may show a notice of its own.
    std::function<void()> run = found->notice.actions[action].run;
    dismiss(id);
    if (run) run();
}

std::uint64_t NoticeBoard::ask(QString text, std::vector<NoticeQuestion::Answer> answers) {
    const std::uint64_t id = nextQuestionID_++;
    questions_.push_back({id, std::move(text), std::move(answers)});
    emit questionsChanged();
    return id;
}

void NoticeBoard::answer(std::uint64_t id, std::size_t answerIndex) {
    const auto found = std::find_if(questions_.begin(), questions_.end(),
                                    [id](const NoticeQuestion& question) { return question.id == id; });
    if (found == questions_.end() || answerIndex >= found->answers.size()) return;
    // Taken down first: the answer may put up another question.
    const std::function<void()> chosen = found->answers[answerIndex].chosen;
    questions_.erase(found);
    emit questionsChanged();
    if (chosen) chosen();
}

void NoticeBoard::withdraw(std::uint64_t id) {
    // Emits only when a question with that id was standing.
    if (std::erase_if(questions_, [id](const NoticeQuestion& question) { return question.id == id; }) > 0) {
        emit questionsChanged();
    }
}

void NoticeBoard::stop() {
    // Questions stay; only notices go.
    dismissAll();
}

void NoticeBoard::remove(std::vector<Shown>::iterator where) {
    // Each countdown holding this id is stopped and marked idle (id 0) for reuse.
    for (const auto& countdown : countdowns_) {
        if (countdown->id != where->id) continue;
        countdown->timer->stop();
        countdown->id = 0;
    }
    notices_.erase(where);
}

void NoticeBoard::announce(const std::optional<QString>& messageBefore) {
    emit noticesChanged();
    if (message() != messageBefore) emit messageChanged();
}

}  // namespace kelvane::app
