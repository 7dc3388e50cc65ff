// Texts that follow the interface language: each is set at once and set again whenever the
// language changes, for as long as the widget that shows it lives.
#pragma once

#include <QObject>
#include <functional>

#include "state/ArchiveViewModel.hpp"

namespace kelvane::app {

struct LanguageFollower final {
    static void follow(ArchiveViewModel& viewModel, QObject* shownBy,
                       const std::function<void()>& apply) {
        apply();
        QObject::connect(&viewModel, &ArchiveViewModel::languageChanged, shownBy, apply);
    }
};

}  // namespace kelvane::app
