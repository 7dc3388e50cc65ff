// How an extraction writes: where, whether loose items get a folder of their own, what
// happens to files already there, and whether the file manager shows the result. The extract
// sheet keeps one set for the user to edit; a quick extraction makes its own, leaving the
// sheet's alone.
#pragma once

#include <QString>

#include "state/ExtractOverwritePolicy.hpp"

namespace kelvane::app {

struct ExtractChoices {
    QString destination;
    bool smartSubfolder = true;
    // Asking about each file in the way unless the user chose one rule for all.
    ExtractOverwritePolicy overwriteMode = ExtractOverwritePolicy::ask;
    // The window's business, not the engine's: the state object shows the folder when the
    // extraction succeeded.
    bool revealWhenDone = true;

    friend bool operator==(const ExtractChoices&, const ExtractChoices&) = default;
};

}  // namespace kelvane::app
