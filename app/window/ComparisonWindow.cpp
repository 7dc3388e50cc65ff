/*
 * A non-modal dialog that mirrors the comparison held by the state object: each comparisonChanged
 * or languageChanged rebuilds the title, summary, headers and every row, then shows and raises it,
 * or hides it when no comparison remains. Each difference becomes one row with its kind's label
 * and coloured symbol, the path, and the size on each side. Closing the dialog by any route that
 * finishes it tells the state object to let the comparison go.
 */
#include "window/ComparisonWindow.hpp"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/LeftToRightText.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

// Label, symbol name and colour used for one kind of difference.
struct KindLook {
    QString text;
    QString symbol;
    QColor color;
};

// Size and content changes share symbol and colour and differ only in label; a value outside the
// listed kinds gets an empty look.
KindLook lookOf(ArchiveDifference::Kind kind) {
    switch (kind) {
        case ArchiveDifference::Kind::added:
            return {qs(S::t("Added", "Eklendi")), QStringLiteral("checkmark.circle.fill"),
                    QColor(0x2E, 0x9E, 0x4F)};
        case ArchiveDifference::Kind::removed:
            return {qs(S::t("Removed", "Kaldırıldı")), QStringLiteral("xmark.circle.fill"),
                    QColor(0xD7, 0x26, 0x1E)};
        case ArchiveDifference::Kind::changedSize:
            return {qs(S::t("Size changed", "Boyutu değişti")),
                    QStringLiteral("exclamationmark.triangle.fill"), QColor(0xE0, 0x8A, 0x00)};
        case ArchiveDifference::Kind::changedContent:
            return {qs(S::t("Content changed", "İçeriği değişti")),
                    QStringLiteral("exclamationmark.triangle.fill"), QColor(0xE0, 0x8A, 0x00)};
        case ArchiveDifference::Kind::changedKind:
            return {qs(S::t("File or folder changed", "Dosya/klasör türü değişti")),
                    QStringLiteral("arrow.triangle.2.circlepath"), QColor(0x8E, 0x44, 0xAD)};
    }
    return {};
}

// `first` picks the first side's size. A side without the entry shows a dash: an added file has
// none on the first side, a removed one none on the second. Folders show no size unless they
// changed kind, where one side is a file; an added 6-byte file shows "—" then its formatted size.
QString sizeText(const ArchiveDifference& difference, bool first) {
    const bool present = first ? difference.kind != ArchiveDifference::Kind::added
                               : difference.kind != ArchiveDifference::Kind::removed;
    if (!present) return QStringLiteral("—");
    if (difference.isFolder && difference.kind != ArchiveDifference::Kind::changedKind) return {};
    return QString::fromStdString(
        ByteSizeFormatter::format(first ? difference.firstSize : difference.secondSize));
}

}  // namespace

ComparisonWindow::ComparisonWindow(ArchiveViewModel& viewModel, QWidget* parent)
    : QDialog(parent),
      viewModel_(viewModel),
      title_(new QLabel(this)),
      summary_(new QLabel(this)),
      rows_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("comparisonWindow"));
    setWindowTitle(qs(S::t("Compare", "Karşılaştır")));
    resize(720, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    title_->setFont(WindowStyle::font(13, QFont::DemiBold));
    title_->setWordWrap(true);
    column->addWidget(title_);
    summary_->setObjectName(QStringLiteral("comparisonSummary"));
    summary_->setWordWrap(true);
    column->addWidget(summary_);
    rows_->setObjectName(QStringLiteral("differences"));
    rows_->setRootIsDecorated(false);
    rows_->setUniformRowHeights(true);
    rows_->setAlternatingRowColors(true);
    rows_->setColumnCount(4);
    rows_->header()->setStretchLastSection(false);
    // The path column takes the spare width; the kind column is fitted to its contents after each
    // rebuild.
    rows_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    column->addWidget(rows_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(qs(S::t("Close", "Kapat")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // finished comes from Close, Escape and the frame's close button alike.
    connect(this, &QDialog::finished, &viewModel_, &ArchiveViewModel::closeComparison);
    connect(&viewModel_, &ArchiveViewModel::comparisonChanged, this, &ComparisonWindow::refresh);
    connect(&viewModel_, &ArchiveViewModel::languageChanged, this, &ComparisonWindow::refresh);
}

void ComparisonWindow::refresh() {
    const auto& shown = viewModel_.comparison();
    // With no comparison the window only hides; the old rows stay until the next rebuild.
    if (!shown) {
        if (isVisible()) hide();
        return;
    }
    setWindowTitle(qs(S::t("Compare", "Karşılaştır")));
    // Each title is isolated so a name in another direction does not swap sides around the arrow.
    title_->setText(LeftToRightText::isolated(shown->firstTitle) + QStringLiteral("  \u2194  ") +
                    LeftToRightText::isolated(shown->secondTitle));
    const ArchiveComparisonResult& result = shown->result;
    // isSame gives the no-differences text; otherwise the count of differences is shown.
    const QString summary =
        result.isSame() ? qs(S::t("No differences.", "Fark yok."))
                        : qs(S::t("Differences: %1", "Farklar: %1")).arg(result.differences.size());
    QString unverified;
    // The count of same-size files whose content was not compared is appended only when there are
    // any.
    if (!result.sameSizeUnverified.empty()) {
        unverified = QStringLiteral("  ") + qs(S::t("Same size, content not compared: %1",
                                                    "Aynı boyut, içerik karşılaştırılmadı: %1"))
                                                .arg(result.sameSizeUnverified.size());
    }
    summary_->setText(summary + unverified);
    rows_->setHeaderLabels({qs(S::t("Change", "Değişiklik")), qs(S::t("Path", "Yol")),
                            shown->firstTitle, shown->secondTitle});
    // Every old row is deleted and the list is built again from the result.
    rows_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(result.differences.size()));
    // Rows are collected and added in one call instead of one at a time.
    for (const ArchiveDifference& difference : result.differences) {
        const KindLook look = lookOf(difference.kind);
        auto* item = new QTreeWidgetItem;
        item->setText(0, look.text);
        item->setIcon(0, SymbolIcon::bundledIcon(look.symbol, look.color));
        // Paths and sizes read left to right in a right-to-left window too ("album/", "6 bytes").
        item->setText(
            1, LeftToRightText::isolated(QString::fromStdString(difference.path) +
                                         (difference.isFolder ? QStringLiteral("/") : QString())));
        item->setText(2, LeftToRightText::isolated(sizeText(difference, true)));
        item->setText(3, LeftToRightText::isolated(sizeText(difference, false)));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        items.push_back(item);
    }
    rows_->addTopLevelItems(items);
    rows_->resizeColumnToContents(0);
    // Shown if hidden and raised on every refresh, so a new comparison comes to the front.
    if (!isVisible()) show();
    raise();
}

}  // namespace kelvane::app
