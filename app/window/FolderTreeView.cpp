/*
 * Shows the state object's flat list of sidebar folders as a list view that looks like a tree. A
 * private list model exposes one row per entry of sidebarFolders() and resets entirely whenever
 * that list changes. A private delegate paints each row from its node and from the state object's
 * current folder and expanded set, so "selected" and "unfolded" are read on every paint rather
 * than kept as Qt selection state. The view turns clicks and keys into navigateToFolder or
 * toggleFolderExpanded calls and repaints when the current folder, the expanded set or the
 * language changes. The static indentation and chevronRect helpers give one row geometry to both
 * painting and hit-testing.
 */
#include "window/FolderTreeView.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

// Holds a reference to the state object, not a copy of its nodes, so every call reads the vector
// as it is at that moment.
class FolderTreeView::Model final : public QAbstractListModel {
public:
    explicit Model(ArchiveViewModel& viewModel, QObject* parent)
        : QAbstractListModel(parent), viewModel_(viewModel) {
        // Any change to the folder list resets the whole model, so rows and pointers from nodeAt()
        // taken before the signal must not be used after it.
        connect(&viewModel_, &ArchiveViewModel::sidebarFoldersChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    [[nodiscard]] int rowCount(const QModelIndex& parent) const override {
        // Only the invisible root has children; a valid parent has none, which keeps the view
        // flat.
        return parent.isValid() ? 0 : static_cast<int>(viewModel_.sidebarFolders().size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        const ArchiveFolderNode* node = nodeAt(index.row());
        if (node == nullptr) return {};
        // Display, tooltip and accessibility all get the same text; an empty id marks the archive
        // root, which is shown under the interface's root name instead of its stored name.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            return node->id.empty() ? qs(S::rootFolderName()) : qs(node->name);
        }
        return {};
    }
    // A negative row (an invalid index reports -1) or a row past the end gives nullptr, which
    // every caller in this file treats as "no row".
    [[nodiscard]] const ArchiveFolderNode* nodeAt(int row) const {
        const auto& nodes = viewModel_.sidebarFolders();
        if (row < 0 || static_cast<std::size_t>(row) >= nodes.size()) return nullptr;
        return &nodes[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] const ArchiveViewModel& viewModel() const { return viewModel_; }

private:
    ArchiveViewModel& viewModel_;
};

// Draws the whole row itself (highlight, focus ring, chevron, icon, name, file count) instead of
// leaving any of it to the base delegate.
class FolderTreeView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(const Model& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    // Every row has the same size, which matches setUniformItemSizes: 26 + 2 = 28 pixels high,
    // with the gap split above and below in paint().
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                                 const QModelIndex& /*index*/) const override {
        return {200, kRowHeight + kRowGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ArchiveFolderNode* node = model_.nodeAt(index.row());
        if (node == nullptr) return;
        const ArchiveViewModel& viewModel = model_.viewModel();
        const QPalette& pal = option.palette;
        const QString id = qs(node->id);
        // The highlight is the state object's current folder, compared by id; the view's own
        // selection is switched off.
        const bool selected = id == viewModel.currentFolderPath();
        const bool expanded = viewModel.expandedFolders().contains(id);
        // With kRowGap 2, one pixel comes off the top and one off the bottom, so the 28-pixel cell
        // draws a 26-pixel pill with a 2-pixel gap between neighbours.
        const QRect row = option.rect.adjusted(0, kRowGap / 2, 0, -kRowGap / 2);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Accent fill for the current folder or a faint wash under the mouse; the current folder
        // never gets the hover wash.
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(WindowStyle::accent(pal));
            painter->drawRoundedRect(QRectF(row), 6, 6);
        } else if ((option.state & QStyle::State_MouseOver) != 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(WindowStyle::faded(WindowStyle::primary(pal), 0.05));
            painter->drawRoundedRect(QRectF(row), 6, 6);
        }
        // The ring is inset one pixel so the 1.5-pixel pen stays inside the pill, and it is drawn
        // in near-white on the accent fill so it still shows there.
        if ((option.state & QStyle::State_HasFocus) != 0) {
            // Where the keyboard is: Return opens that folder, arrows move and unfold.
            painter->setPen(QPen(
                selected ? WindowStyle::faded(QColor(Qt::white), 0.9) : WindowStyle::accent(pal),
                1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 6, 6);
        }
        const QColor white(Qt::white);
        // Computed for leaf rows too, because its right edge places the icon; leaves and branches
        // at the same depth therefore line up.
        const QRect chevron = chevronRect(row, node->depth);
        if (!node->directSubfolderPaths.empty()) {
            SymbolIcon::bundledIcon(
                expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                selected ? WindowStyle::faded(white, 0.85) : WindowStyle::secondary(pal))
                .paint(painter, chevron.adjusted(2, 4, -3, -5));
        }
        // For depth 0 the chevron spans row.left()+4 to row.left()+17 (QRect::right() is left +
        // width - 1), so the icon starts at row.left()+22.
        int x = chevron.right() + 1 + 4;
        const bool isRoot = node->id.empty();
        const QString symbol = isRoot     ? QStringLiteral("archivebox.fill")
                               : selected ? QStringLiteral("folder.fill")
                                          : QStringLiteral("folder");
        const QColor iconColor = selected ? white
                                 : isRoot ? WindowStyle::orange(pal)
                                          : WindowStyle::accent(pal);
        // A 14-pixel square centred in the 26-pixel row, which puts its top 6 pixels down.
        const int iconSide = 14;
        SymbolIcon::bundledIcon(symbol, iconColor)
            .paint(painter,
                   QRect(x, row.top() + (row.height() - iconSide) / 2, iconSide, iconSide));
        x += iconSide + 5;

        // The count is measured first and right-aligned 7 pixels from the edge; the name's room is
        // whatever is left to its left.
        const QString count = QString::number(node->recursiveFileCount);
        const QFont countFont = WindowStyle::font(9.5);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        const int right = row.right() - 7;
        painter->setFont(countFont);
        painter->setPen(selected ? WindowStyle::faded(white, 0.82) : WindowStyle::secondary(pal));
        painter->drawText(QRect(right - countWidth, row.top(), countWidth + 1, row.height()),
                          Qt::AlignVCenter | Qt::AlignRight, count);

        const QFont nameFont = WindowStyle::font(11.5, selected ? QFont::DemiBold : QFont::Normal);
        // Clamped at zero so a very narrow column gives an empty text rectangle rather than a
        // negative width; the name is cut in the middle to fit.
        const int nameRoom = std::max(0, right - countWidth - 5 - x);
        painter->setFont(nameFont);
        painter->setPen(selected ? white : WindowStyle::primary(pal));
        painter->drawText(
            QRect(x, row.top(), nameRoom, row.height()), Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(
                // The root's name is a text of the interface: it follows the
                // language, whichever language the listing was read in.
                isRoot ? qs(S::rootFolderName()) : qs(node->name), Qt::ElideMiddle, nameRoom));
        painter->restore();
    }

private:
    const Model& model_;
};

// Sets up the view to draw through the delegate, with no Qt selection, no editing and transparent
// backgrounds.
FolderTreeView::FolderTreeView(ArchiveViewModel& viewModel, QWidget* parent)
    : QListView(parent), viewModel_(viewModel), model_(new Model(viewModel, this)) {
    setObjectName(QStringLiteral("folderTree"));
    setModel(model_);
    setItemDelegate(new Delegate(*model_, this));
    setUniformItemSizes(true);
    // The highlight comes only from the state object's current folder; currentIndex serves just as
    // the keyboard position, which the delegate shows as the focus ring.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both are needed for the delegate to receive State_MouseOver as the pointer moves over rows.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These changes alter how rows look but not which rows exist, so repainting the viewport is
    // enough; structural changes come through the model's reset.
    const auto repaint = [this] { viewport()->update(); };
    connect(&viewModel_, &ArchiveViewModel::currentFolderPathChanged, this, repaint);
    connect(&viewModel_, &ArchiveViewModel::expandedFoldersChanged, this, repaint);
    connect(&viewModel_, &ArchiveViewModel::languageChanged, this, repaint);
    // Tab and clicks both give the tree the keyboard, so the arrow and Return handling below can
    // work.
    setFocusPolicy(Qt::StrongFocus);
}

void FolderTreeView::keyPressEvent(QKeyEvent* event) {
    const ArchiveFolderNode* node = model_->nodeAt(currentIndex().row());
    // With no current row, the first Up or Down lands on the first row.
    if (node == nullptr && model_->rowCount({}) > 0 &&
        (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        setCurrentIndex(model_->index(0));
        event->accept();
        return;
    }
    // Only unmodified keys are handled here; everything else, Shift+arrows included, goes to
    // QListView.
    if (node != nullptr && event->modifiers() == Qt::NoModifier) {
        const QString id = qs(node->id);
        const bool hasChildren = !node->directSubfolderPaths.empty();
        const bool expanded = viewModel_.expandedFolders().contains(id);
        // Right and left unfold and fold in a left-to-right window, the other way round in
        // a mirrored one.
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        const int unfold = mirrored ? Qt::Key_Left : Qt::Key_Right;
        const int fold = mirrored ? Qt::Key_Right : Qt::Key_Left;
        // Return, Enter and Space open the folder under the keyboard position, just as a click on
        // the row does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            viewModel_.navigateToFolder(id);
            event->accept();
            return;
        }
        // Unfolding a branch that is already open, or folding one that is closed, falls through to
        // QListView's own handling.
        if (event->key() == unfold && hasChildren && !expanded) {
            viewModel_.toggleFolderExpanded(id);
            event->accept();
            return;
        }
        if (event->key() == fold && hasChildren && expanded) {
            viewModel_.toggleFolderExpanded(id);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

// 4 pixels plus 12 per level, with depth clamped to 0–6: depth 2 gives 28, depth 9 gives 76 (the
// same as 6), and a negative depth gives 4.
int FolderTreeView::indentation(std::int64_t depth) {
    return 4 + 12 * static_cast<int>(std::clamp<std::int64_t>(depth, 0, kMaxIndentLevels));
}

// A 14×18 box vertically centred in the rectangle it is given.
QRect FolderTreeView::chevronRect(const QRect& row, std::int64_t depth) {
    return {row.left() + indentation(depth), row.top() + (row.height() - 18) / 2, 14, 18};
}

const ArchiveFolderNode* FolderTreeView::nodeAt(int row) const {
    return model_->nodeAt(row);
}

// The base class runs first so the current index follows the click; only the left button acts.
void FolderTreeView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Below the last row indexAt gives an invalid index, nodeAt returns nullptr, and nothing
    // happens.
    const QModelIndex index = indexAt(event->position().toPoint());
    const ArchiveFolderNode* node = model_->nodeAt(index.row());
    if (node == nullptr) return;
    const QString id = qs(node->id);
    // Built from the full 28-pixel visualRect, whereas paint uses the 26-pixel row one pixel
    // lower: (28−18)/2 = 5 here, and 1 + (26−18)/2 = 5 there, so the hit box matches the drawn
    // chevron.
    const QRect chevron = chevronRect(visualRect(index), node->depth);
    // The hit area is widened by 3 pixels sideways and 4 up and down, and only exists for nodes
    // with subfolders; a click there on a leaf, or anywhere else on the row, opens the folder.
    if (!node->directSubfolderPaths.empty() &&
        chevron.adjusted(-3, -4, 3, 4).contains(event->position().toPoint())) {
        viewModel_.toggleFolderExpanded(id);
    } else {
        viewModel_.navigateToFolder(id);
    }
}

}  // namespace kelvane::app
