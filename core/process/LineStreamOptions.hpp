// How a tool whose standard output is read line by line is run and its lines handed on.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace kelvane {

struct LineStreamOptions {
    // Set on top of the program's own environment (a fixed locale for a tool whose output
    // depends on it, for instance).
    std::optional<std::map<std::string, std::string>> environment{};
    // Lines as the tool wrote them, bytes that are not UTF-8 included: names in a legacy
    // character set must reach the caller as the archive stores them, not repaired.
    bool rawBytes = false;
};

}  // namespace kelvane
