// What the screenshot programs share: the application's own palettes, taking a picture of a
// widget, and running a tool that makes their archives.
#pragma once

#include <QDir>
#include <QPalette>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

#include "window/AppearanceController.hpp"

namespace kelvane::screenshots {

// The light and the dark appearance, as the application applies them.
inline std::array<std::pair<QString, QPalette>, 2> appearances() {
    return {std::pair{QStringLiteral("light"), app::AppearanceController::lightPalette()},
            std::pair{QStringLiteral("dark"), app::AppearanceController::darkPalette()}};
}

// Saves `widget` as `folder`/`name`.png after `settle` (polish and painting come through
// the event loop), and prints the name.
inline void save(QWidget& widget, const QString& folder, const QString& name,
                 std::chrono::milliseconds settle) {
    QTest::qWait(static_cast<int>(settle.count()));
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    std::printf("%s\n", qPrintable(name));
}

// Runs `program` in `folder`; true when it ended with 0 within a minute.
inline bool run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

}  // namespace kelvane::screenshots
