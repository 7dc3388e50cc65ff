// Names inside an archive that would put a file outside the folder it is extracted into.
// The tools disagree on what a separator is: the unarchiver splits names at "\" as well as
// "/" (a ZIP entry "..\..\x.txt" lands two folders up), 7-Zip and bsdtar split at "/" only.
// A name is judged the way the most trusting of them reads it.
#pragma once

#include <string_view>

namespace kelvane {

class EscapingEntryName final {
public:
    EscapingEntryName() = delete;

    // True when the name, read with both "/" and "\" as separators, climbs above the folder
    // it is extracted into: more ".." components than folders before them at some point.
    // A leading separator (an absolute name) does not climb: every tool writes such a name
    // below the destination.
    [[nodiscard]] static bool leavesDestination(std::string_view name);
};

}  // namespace kelvane
