// A short message shown over the workspace: a result, or an error.
#pragma once

#include <QString>

namespace kelvane::app {

struct Notice {
    QString text;
    bool isError = false;

    friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace kelvane::app
