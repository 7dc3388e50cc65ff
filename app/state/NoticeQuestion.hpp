// A notice that asks: it stays until one of its answers is chosen, and several can stand at
// once ("Update photos.zip with the changed notes.txt?" — Update / Ignore).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvane::app {

struct NoticeQuestion {
    struct Answer {
        QString label;
        // Runs on the interface thread when the answer is chosen.
        std::function<void()> chosen;
    };

    std::uint64_t id = 0;
    QString text;
    std::vector<Answer> answers;
};

}  // namespace kelvane::app
