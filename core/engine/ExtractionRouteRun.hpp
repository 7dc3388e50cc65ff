// What an extraction tells the route that runs the tool, beyond the listing and the options:
// the entries to leave out, and who listens to what the tool says about each entry.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

class ExtractionTranscript;

struct ExtractionRouteRun {
    // Raw paths of entries the tool must not write (names that would leave the destination).
    std::vector<std::string> excludedRawPaths;
    // Hears the tool's output as it runs; may be null.
    ExtractionTranscript* transcript = nullptr;
};

}  // namespace kelvane
