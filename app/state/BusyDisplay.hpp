// What the busy display shows for an operation when it starts.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvane::app {

struct BusyDisplay {
    QString title;
    // The second line: a file name at first, later whatever the tool reports.
    QString detail;
    // What the operation expects to process, for the speed; 0 when unknown.
    std::int64_t expectedBytes = 0;
    // False for an indeterminate bar.
    bool measurable = true;
};

}  // namespace kelvane::app
