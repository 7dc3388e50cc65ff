// A message shown over the workspace: a result, an error, or a question with buttons.
#pragma once

#include <QString>
#include <vector>

#include "state/NoticeAction.hpp"

namespace kelvane::app {

struct Notice {
    QString text;
    bool isError = false;
    // What the notice is about, shown above its text: the archive's file name (with the
    // entry's, for an entry of it); empty for none.
    QString subject;
    // Buttons ("Update", "Ignore"). A notice with buttons stays until one is chosen or the
    // notice is dismissed.
    std::vector<NoticeAction> actions;
};

}  // namespace kelvane::app
