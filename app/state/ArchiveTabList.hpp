// The open tabs in their order. The windows see plain sessions; the state object keeps each
// one shared, so that work started for a tab can hold on to it weakly and find out later
// whether it is still the tab it was started for.
#pragma once

#include <QUuid>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "state/ArchiveTabSession.hpp"

namespace kelvane::app {

class ArchiveTabList final {
    using Storage = std::vector<std::shared_ptr<ArchiveTabSession>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ArchiveTabSession;
        using difference_type = std::ptrdiff_t;
        using pointer = const ArchiveTabSession*;
        using reference = const ArchiveTabSession&;

        const_iterator() = default;
        explicit const_iterator(Storage::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        difference_type operator-(const const_iterator& other) const { return at_ - other.at_; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        Storage::const_iterator at_;
    };

    [[nodiscard]] std::size_t size() const { return tabs_.size(); }
    [[nodiscard]] bool empty() const { return tabs_.empty(); }
    [[nodiscard]] const ArchiveTabSession& operator[](std::size_t position) const {
        return *tabs_[position];
    }
    [[nodiscard]] const_iterator begin() const { return const_iterator(tabs_.begin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(tabs_.end()); }

    [[nodiscard]] const std::shared_ptr<ArchiveTabSession>& sessionAt(std::size_t position) const {
        return tabs_[position];
    }
    [[nodiscard]] std::optional<std::size_t> positionOf(const QUuid& id) const;
    [[nodiscard]] std::optional<std::size_t> positionOfURL(const QString& url) const;

    void append(std::shared_ptr<ArchiveTabSession> tab) { tabs_.push_back(std::move(tab)); }
    void replace(std::size_t position, std::shared_ptr<ArchiveTabSession> tab) {
        tabs_[position] = std::move(tab);
    }
    void remove(std::size_t position) {
        tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(position));
    }

private:
    Storage tabs_;
};

}  // namespace kelvane::app
