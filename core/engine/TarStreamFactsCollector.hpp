// Watches 7-Zip's technical listing of a tar stream beside the entry parser for what
// extraction needs and the entries do not carry: entries no extraction may recreate
// (device nodes, FIFOs and sockets, told apart by the first letter of their "Mode") and the
// targets of hard links.
#pragma once

#include <string>
#include <string_view>

#include "model/TarStreamFacts.hpp"

namespace kelvane {

class TarStreamFactsCollector final {
public:
    // One line of the listing's entry blocks, without its line end.
    void consumeLine(std::string_view line);
    // Ends the block being read.
    void finish() { consumeLine({}); }
    [[nodiscard]] bool empty() const {
        return facts_.unrestorableEntryPaths.empty() && facts_.hardLinkTargets.empty();
    }
    [[nodiscard]] const TarStreamFacts& facts() const { return facts_; }
    TarStreamFacts take() { return std::move(facts_); }

private:
    std::string path_;
    std::string linkTarget_;
    bool special_ = false;
    TarStreamFacts facts_;
};

}  // namespace kelvane
