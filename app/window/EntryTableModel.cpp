/*
 * Presents a borrowed list of archive entries as a five-column table without copying it: reset
 * swaps in the list pointer, the directory index and the relative-path flag inside one model
 * reset. data() looks the row up through entryAt, takes sizes from the index when present, and
 * formats only the role and column asked for. The custom roles feed the name delegate's icon, lock
 * and subtitle. Static helpers map columns to sort fields and to the keys under which hidden
 * columns are stored.
 */
#include "window/EntryTableModel.hpp"

#include <QApplication>
#include <QDateTime>
#include <QPalette>
#include <chrono>
#include <limits>

#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "window/LeftToRightText.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

EntryTableModel::EntryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntryTableModel::reset(const ArchiveItemList* entries,
                            std::shared_ptr<const ArchiveDirectoryIndex> tree,
                            bool showRelativePath) {
    beginResetModel();
    entries_ = entries;
    // The row count is fixed at reset; later growth of the list shows only after the next reset.
    count_ = entries != nullptr ? entries->size() : 0;
    tree_ = std::move(tree);
    showRelativePath_ = showRelativePath;
    endResetModel();
}

int EntryTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Qt rows are int, so a larger list is cut at INT_MAX rows.
    return static_cast<int>(std::min<std::size_t>(count_, std::numeric_limits<int>::max()));
}

int EntryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

const ArchiveEntry* EntryTableModel::entryAt(int row) const {
    // Checks both the count seen at reset and the list's present size, so a list that shrank since
    // then yields null rather than reading past its end.
    if (entries_ == nullptr || row < 0 || static_cast<std::size_t>(row) >= count_ ||
        static_cast<std::size_t>(row) >= entries_->size()) {
        return nullptr;
    }
    return &(*entries_)[static_cast<std::size_t>(row)];
}

Qt::ItemFlags EntryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows can be selected and dragged, never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

EntryTableModel::RatioText EntryTableModel::ratioText(std::int64_t unpacked,
                                                      std::int64_t packedBytes) {
    // No ratio for an empty entry or one whose packed size exceeds its unpacked size.
    if (unpacked < 1 || unpacked < packedBytes) {
        return {QStringLiteral("—"), RatioText::Tone::tertiary};
    }
    // For 1000 bytes packed to 700, saved is 30, shown "30%" in green; 850 gives "15%" in the
    // secondary colour, and 995 gives 0.5, shown as "—".
    const double saved =
        (1.0 - static_cast<double>(packedBytes) / static_cast<double>(unpacked)) * 100.0;
    if (saved < 1.0) return {QStringLiteral("—"), RatioText::Tone::secondary};
    return {QString::asprintf("%.0f%%", saved),
            saved >= 20.0 ? RatioText::Tone::green : RatioText::Tone::secondary};
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const {
    const ArchiveEntry* entry = entryAt(index.row());
    if (entry == nullptr) return {};
    const int column = index.column();
    // With a directory index, sizes come from it (folders summing what they hold); without one,
    // from the entry's own fields.
    const std::int64_t bytes = tree_ ? tree_->effectiveSize(*entry) : entry->uncompressedSize();
    const std::int64_t packedSize =
        tree_ ? tree_->effectivePackedSize(*entry) : entry->compressedSize();
    // The application palette is read on each call, so colours follow a palette change on the next
    // repaint.
    const QPalette palette = QApplication::palette();
    // In a solid archive files are packed together: the first of a block carries the whole
    // block's packed size, the others none. Neither is the file's own, so no packed size
    // and no saving is shown for a file (folders add up the blocks inside them).
    const bool solidFile = solid_ && !entry->isDirectory();
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case name:
                    return qs(entry->name());
                case size:
                    // Isolated so the number and unit keep their order in a right-to-left layout.
                    return LeftToRightText::isolated(qs(ByteSizeFormatter::format(bytes)));
                case packed:
                    if (solidFile) return QStringLiteral("—");
                    return LeftToRightText::isolated(qs(ByteSizeFormatter::format(packedSize)));
                case ratio:
                    if (solidFile) return QStringLiteral("—");
                    return ratioText(bytes, packedSize).text;
                case modified: {
                    const auto date = entry->modifiedDate();
                    if (!date) return QStringLiteral("—");
                    // The entry's time point becomes milliseconds since the epoch and is written
                    // in locale_'s short format.
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        date->time_since_epoch());
                    return LeftToRightText::isolated(locale_.toString(
                        QDateTime::fromMSecsSinceEpoch(ms.count()), QLocale::ShortFormat));
                }
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            // The name cell's tooltip shows the entry's full identifier.
            if (column == name) return qs(entry->id());
            if (solidFile && (column == packed || column == ratio)) {
                return qs(S::t("Packed together with other files in a solid block",
                               "Katı blokta başka dosyalarla birlikte sıkıştırıldı"));
            }
            return {};
        case Qt::TextAlignmentRole:
            if (column == name) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            switch (column) {
                case name:
                    return WindowStyle::font(
                        12, entry->isDirectory() ? QFont::DemiBold : QFont::Normal);
                case size:
                    return WindowStyle::font(11.5);
                case packed:
                    return WindowStyle::font(11);
                case ratio:
                    return WindowStyle::font(10.5, QFont::Medium);
                case modified:
                    return WindowStyle::font(10.5);
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            switch (column) {
                case packed:
                case modified:
                    return WindowStyle::secondary(palette);
                case ratio:
                    // A solid file's "—" takes the same faint colour as any other missing ratio.
                    if (solidFile) return WindowStyle::tertiary(palette);
                    switch (ratioText(bytes, packedSize).tone) {
                        case RatioText::Tone::tertiary:
                            return WindowStyle::tertiary(palette);
                        case RatioText::Tone::secondary:
                            return WindowStyle::secondary(palette);
                        case RatioText::Tone::green:
                            return WindowStyle::green(palette);
                    }
                    return {};
                default:
                    return {};
            }
        case kSubtitleRole:
            // Top-level entries have no parent path, so they get no subtitle and the delegate
            // draws one line.
            if (showRelativePath_ && !entry->parentPath().empty()) return qs(entry->parentPath());
            return {};
        case kSymbolRole:
            return qs(entry->sfSymbolName());
        case kEncryptedRole:
            return entry->isEncrypted();
        case kIsFolderRole:
            return entry->isDirectory();
        default:
            return {};
    }
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows have no header text.
    if (orientation != Qt::Horizontal) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (section) {
                case name:
                    return qs(S::colName());
                case size:
                    return qs(S::colSize());
                case packed:
                    return qs(S::colPacked());
                case ratio:
                    return qs(S::colRatio());
                case modified:
                    return qs(S::colModified());
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            return section == name ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // A first click on a column sorts it ascending.
        case Qt::InitialSortOrderRole:
            return static_cast<int>(Qt::AscendingOrder);
        default:
            return {};
    }
}

// The ratio column has a key, so it can be hidden and remembered, though it has no sort field.
std::string EntryTableModel::columnKey(int column) {
    switch (column) {
        case name:
            return "name";
        case size:
            return "size";
        case packed:
            return "packed";
        case ratio:
            return "ratio";
        case modified:
            return "modified";
        default:
            return {};
    }
}

// Name and kind order both mark the name column; an unknown field falls back to it too.
int EntryTableModel::columnFor(ArchiveSortField field) {
    switch (field.value()) {
        case ArchiveSortField::size:
            return size;
        case ArchiveSortField::packedSize:
            return packed;
        case ArchiveSortField::modified:
            return modified;
        case ArchiveSortField::name:
        case ArchiveSortField::kind:
            return name;
    }
    return name;
}

// The ratio column maps to no field, so the view treats a click on it as not sorting.
std::optional<ArchiveSortField> EntryTableModel::sortFieldFor(int column) {
    switch (column) {
        case name:
            return ArchiveSortField(ArchiveSortField::name);
        case size:
            return ArchiveSortField(ArchiveSortField::size);
        case packed:
            return ArchiveSortField(ArchiveSortField::packedSize);
        case modified:
            return ArchiveSortField(ArchiveSortField::modified);
        default:
            return std::nullopt;
    }
}

}  // namespace kelvane::app
