// A button of a notice: its text and what it does. Choosing it takes the notice away.
#pragma once

#include <QString>
#include <functional>

namespace kelvane::app {

struct NoticeAction {
    QString label;
    std::function<void()> run;
};

}  // namespace kelvane::app
