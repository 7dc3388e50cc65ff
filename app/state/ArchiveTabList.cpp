/*
 * Looks up a tab's position by id or by path, scanning in order and returning the first match, or
 * none.
 */
#include "state/ArchiveTabList.hpp"

namespace kelvane::app {

std::optional<std::size_t> ArchiveTabList::positionOf(const QUuid& id) const {
    for (std::size_t position = 0; position < tabs_.size(); ++position) {
        if (tabs_[position]->id == id) return position;
    }
    return std::nullopt;
}

std::optional<std::size_t> ArchiveTabList::positionOfURL(const QString& url) const {
    for (std::size_t position = 0; position < tabs_.size(); ++position) {
        // Plain string equality, so two spellings of one path do not match.
        if (tabs_[position]->url == url) return position;
    }
    return std::nullopt;
}

}  // namespace kelvane::app
