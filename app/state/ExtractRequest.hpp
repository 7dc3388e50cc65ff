// One extraction as it was asked for: which entries, how, and with which password. Kept with
// a password request, so that typing the password repeats exactly this extraction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ArchiveEntry.hpp"
#include "model/ExtractionDecisions.hpp"
#include "state/ExtractChoices.hpp"

namespace kelvane::app {

struct ExtractRequest {
    // Whether the user asked for the selection only; with an empty selection the whole
    // archive is extracted all the same.
    bool selectedOnly = false;
    // Empty: the whole archive.
    std::vector<ArchiveEntry> entries;
    ExtractChoices choices;
    // None: the archive is read without one.
    std::optional<std::string> password;
    // What becomes of each file in the way, once the user was asked; none until then (or
    // when the choices name one overwrite mode for all).
    std::optional<ExtractionDecisions> decisions;
};

}  // namespace kelvane::app
