/*
 * Shows a fixed-width side panel describing the archive selection: a detailed card for one entry,
 * a summary for several, or a hint and the archive comment for none. The constructor builds a
 * title row and a scroll area, then connects many view-model change signals to scheduleRefresh,
 * which folds them into one queued refresh. refresh asks buildSingleEntry, buildMultiSelection or
 * buildEmptySelection for a new content widget built from the view model's current state. It swaps
 * that widget into the scroll area and deletes the old one later. buildSingleEntry uses
 * buildPreviewStage for the preview and metaRow for name/value rows, and alignMetaNames sizes
 * those rows. Buttons call back into the view model, which then emits the signals that trigger the
 * next rebuild.
 */
#include "window/PreviewInspector.hpp"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "SymbolIcon.hpp"
#include "window/CommentDialog.hpp"
#include "window/EntryNameDialog.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/PillButton.hpp"
#include "window/SpinnerWidget.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

// A rounded box drawn behind its children.
class RoundedBox final : public QFrame {
public:
    RoundedBox(QColor fill, QColor border, double radius, QWidget* parent = nullptr)
        : QFrame(parent), fill_(fill), border_(border), radius_(radius) {}

protected:
    // Fills and outlines the widget's whole rect; Qt paints a parent before its children, so
    // labels and buttons placed inside appear on top of the box.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Callers pass Qt::transparent, whose alpha is 0, to get a plain fill with no outline at
        // all rather than an invisible stroke.
        painter.setPen(border_.alpha() > 0 ? QPen(border_, 0.75) : Qt::NoPen);
        painter.setBrush(fill_);
        // The half-pixel inset keeps the antialiased 0.75-wide stroke inside the widget, so its
        // outer edge is not clipped at the rect's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor fill_;
    QColor border_;
    double radius_;
};

// Creates a label owned by parent; the role selects the palette colour, and callers pass
// PlaceholderText for dimmed secondary text.
QLabel* label(const QString& text, const QFont& font, QWidget* parent,
              QPalette::ColorRole role = QPalette::WindowText) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setForegroundRole(role);
    return shown;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The object name lets style sheets or lookups pick out the dividers among other frames.
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

// The width inside the panel's margins.
constexpr int kContentWidth = PreviewInspector::kPanelWidth - 2 * 14;

// Both looks share the 30 px height, full-width fill and shrinking to 82% scale when space is
// tight; only the plain look gets an outline.
PillButton::Metrics actionButtonMetrics(PillButton::Look look) {
    PillButton::Metrics metrics;
    metrics.height = 30;
    metrics.paddingX = 8;
    metrics.fillWidth = true;
    metrics.minimumScale = 0.82;
    metrics.border = look == PillButton::Look::plain;
    return metrics;
}

PillButton* actionButton(const QString& title, const QString& icon, PillButton::Look look,
                         QWidget* parent) {
    // The button is owned by parent; callers connect clicked and may still replace the metrics
    // afterwards.
    auto* button = new PillButton(parent);
    button->setText(title);
    button->setSymbol(icon);
    button->setLook(look);
    button->setMetrics(actionButtonMetrics(look));
    return button;
}

// The names of the metadata rows share one column, as wide as the widest name up to this;
// a longer name wraps.
constexpr int kWidestMetaName = 110;

// `text` broken into lines no wider than `width`, anywhere (paths and digests have no
// spaces), each line ending on a whole character.
QString wrappedAnywhere(const QString& text, const QFontMetrics& metrics, int width) {
    // Walks the text one grapheme at a time, starting a new line whenever the next grapheme would
    // push the current line past width. Example: if each character measured 10 px and width were
    // 30, "abcdefg" becomes "abc\ndef\ng".
    QStringList lines;
    QString line;
    // Grapheme boundaries keep surrogate pairs and combining marks together, so a break never
    // splits a visible character.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = characters.toNextBoundary();
        // toNextBoundary returns -1 once no boundary is left; treating that as the end still
        // consumes the last piece and ends the loop.
        if (end < 0) end = text.size();
        const QString character = text.mid(start, end - start);
        // The non-empty check guarantees progress: a single grapheme wider than width still
        // becomes its own line instead of looping or being dropped.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += character;
        start = end;
    }
    // An empty input yields no lines and so returns an empty string.
    if (!line.isEmpty()) lines.push_back(line);
    return lines.join(QLatin1Char('\n'));
}

// The box's name column as wide as its widest name (up to a limit); long values then wrap
// in the room that is left.
void alignMetaNames(QWidget* box, int boxContentWidth) {
    // The search is recursive and relies on the object names metaRow gives its labels and copy
    // button; renaming them there breaks this alignment.
    const QList<QLabel*> names = box->findChildren<QLabel*>(QStringLiteral("metaName"));
    int widest = 0;
    for (const QLabel* name : names) {
        // One pixel of slack is added to every measurement, and the same +1 is used in the wrap
        // test below so the two comparisons agree.
        widest = std::max(widest, name->fontMetrics().horizontalAdvance(name->text()) + 1);
    }
    // Example: names measuring 40 and 60 px give a 61 px column for both; a 150 px name caps the
    // column at 110, and only that name wraps.
    const int nameWidth = std::min(widest, kWidestMetaName);
    for (QLabel* name : names) {
        name->setWordWrap(name->fontMetrics().horizontalAdvance(name->text()) + 1 >
                          kWidestMetaName);
        name->setFixedWidth(nameWidth);
    }
    for (QLabel* value : box->findChildren<QLabel*>(QStringLiteral("metaValue"))) {
        // The tooltip holds the whole value as metaRow set it, so wrapping always starts from the
        // original text even if the label text was already broken.
        const QString whole = value->toolTip();
        const bool copyable =
            value->parentWidget()->findChild<QWidget*>(QStringLiteral("copyButton")) != nullptr;
        // Room left for the value: the box's inner width minus the name column and the 8 px row
        // spacing, minus a further 16 px button and its 8 px spacing when the row has a copy
        // button.
        const int room = boxContentWidth - nameWidth - 8 - (copyable ? 16 + 8 : 0);
        // Values that already fit keep their single-line text untouched.
        if (value->fontMetrics().horizontalAdvance(whole) > room) {
            value->setText(wrappedAnywhere(whole, value->fontMetrics(), room));
        }
    }
}

QString coloredText(const QString& text, const QColor& color) {
    // The text is HTML-escaped before being placed in the span, so names or messages containing <
    // or & show literally while the colour still applies.
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(color.name(QColor::HexArgb), text.toHtmlEscaped());
}

}  // namespace

PreviewInspector::PreviewInspector(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      title_(new QLabel(this)),
      scroller_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("previewInspector"));
    // The fixed width is what kContentWidth and the wrapping rooms derive from; content laid out
    // inside assumes it.
    setFixedWidth(kPanelWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(14, 10, 14, 10);
    titleRow->setSpacing(5);
    titleIcon_ = new QLabel(this);
    titleIcon_->setObjectName(QStringLiteral("titleSymbol"));
    titleRow->addWidget(titleIcon_);
    title_->setFont(WindowStyle::font(10.5, QFont::Bold));
    title_->setForegroundRole(QPalette::PlaceholderText);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    column->addWidget(divider(this));
    scroller_->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the content is forced to the viewport's width
    // and only scrolls vertically, so every row must fit that width.
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not paint its own background, letting the panel's Window background show
    // behind the content.
    scroller_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroller_, 1);

    // Each listed signal only schedules a rebuild, so several changes emitted in one pass of the
    // event loop cost a single refresh.
    const auto later = [this] { scheduleRefresh(); };
    for (auto signal :
         {&ArchiveViewModel::selectedEntryIDsChanged, &ArchiveViewModel::listingChanged,
          &ArchiveViewModel::isLoadingPreviewChanged,
          &ArchiveViewModel::previewRequiresManualLoadChanged,
          &ArchiveViewModel::previewImageChanged, &ArchiveViewModel::previewTextChanged,
          &ArchiveViewModel::previewLocalFileURLChanged, &ArchiveViewModel::previewErrorTextChanged,
          &ArchiveViewModel::activeChecksumsChanged, &ArchiveViewModel::isComputingChecksumsChanged,
          &ArchiveViewModel::selectedTotalBytesChanged}) {
        connect(&viewModel_, signal, this, later);
    }
    // retranslate also performs the first refresh, so the panel is filled as soon as it is built.
    retranslate();
}

void PreviewInspector::retranslate() {
    // Besides the title and its icon, the refresh rebuilds every row so localized strings inside
    // the content are read again too.
    title_->setText(qs(S::previewPanelTitle()).toUpper());
    const int side = QFontMetrics(title_->font()).height();
    titleIcon_->setPixmap(
        SymbolIcon::bundledIcon(QStringLiteral("eye"), WindowStyle::secondary(palette()))
            .pixmap(side, side));
    refresh();
}

void PreviewInspector::scheduleRefresh() {
    // A refresh already pending absorbs this request; the flag is what coalesces bursts of
    // signals.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refresh() in between clears the flag, so this queued call then does nothing
        // instead of building the same content twice.
        if (refreshPending_) refresh();
    });
}

void PreviewInspector::refresh() {
    // Every call rebuilds the whole content from scratch rather than patching existing widgets, so
    // any state kept only in those widgets is lost.
    refreshPending_ = false;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    // A primary selected entry wins; failing that, more than one selected ID shows the summary;
    // anything else, including one ID without a primary entry, shows the empty state.
    if (const std::optional<ArchiveEntry> entry = viewModel_.primarySelectedEntry()) {
        column->addWidget(buildSingleEntry(*entry));
    } else if (viewModel_.selectedEntryIDs().size() > 1) {
        column->addWidget(buildMultiSelection());
    } else {
        // Added to the 14 px top margin, this starts the empty-state icon 36 px below the top of
        // the scroll area.
        column->addSpacing(36 - 14);
        column->addWidget(buildEmptySelection());
    }
    // The stretch keeps the sections packed at the top when they are shorter than the viewport.
    column->addStretch(1);
    // takeWidget hands back the old content instead of letting setWidget destroy it at once;
    // hiding it and deleting it through the event loop avoids destroying a widget whose signal
    // handler may still be running.
    QWidget* old = scroller_->takeWidget();
    scroller_->setWidget(content);
    content_ = content;
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
}

void PreviewInspector::copyText(const QString& text) {
    // All copying goes through the view model, which also receives the localized confirmation text
    // to show.
    viewModel_.copyToClipboard(text, qs(S::t("Copied to clipboard", "Panoya kopyalandı")));
}

QWidget* PreviewInspector::buildSingleEntry(const ArchiveEntry& entry) {
    const QPalette& pal = palette();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("singleEntry"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Folders get no preview, open button, quick look or checksums, and show a recursive file
    // count instead of a compression ratio.
    const bool folder = entry.isDirectory();

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The icon is placed by hand at offset 8 inside the 40 × 40 tile, which centres the 24 px
    // symbol without a layout.
    auto* tile = new RoundedBox(WindowStyle::faded(WindowStyle::primary(pal), 0.06),
                                Qt::transparent, 9, box);
    tile->setFixedSize(40, 40);
    auto* tileIcon = new QLabel(tile);
    tileIcon->setGeometry(8, 8, 24, 24);
    tileIcon->setPixmap(
        SymbolIcon::bundledIcon(qs(entry.sfSymbolName()),
                                folder ? WindowStyle::accent(pal) : WindowStyle::orange(pal))
            .pixmap(24, 24));
    header->addWidget(tile, 0, Qt::AlignTop);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(3);
    QLabel* name = label(qs(entry.name()), WindowStyle::font(12.5, QFont::DemiBold), box);
    name->setObjectName(QStringLiteral("entryName"));
    name->setWordWrap(true);
    // Long names wrap but are capped at two lines plus 2 px, so the header never grows taller than
    // that.
    name->setMaximumHeight(2 * QFontMetrics(name->font()).lineSpacing() + 2);
    identity->addWidget(name);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    QString kind = folder ? qs(S::t("Folder", "Klasör")) : qs(entry.fileExtension()).toUpper();
    // A file without an extension would leave an empty badge, so it shows the fixed word FILE
    // instead.
    if (kind.isEmpty()) kind = QStringLiteral("FILE");
    QLabel* badge = label(kind, WindowStyle::font(9.5, QFont::Bold), box);
    badge->setObjectName(QStringLiteral("kindBadge"));
    badge->setContentsMargins(6, 1, 6, 1);
    // The rule is scoped to the kindBadge object name so it styles only this label and not the
    // other labels in the card.
    badge->setStyleSheet(
        QStringLiteral("QLabel#kindBadge { background: %1; border-radius: 7px; }")
            .arg(WindowStyle::faded(WindowStyle::primary(pal), 0.08).name(QColor::HexArgb)));
    badges->addWidget(badge);
    if (entry.isEncrypted()) {
        auto* lockIcon = new QLabel(box);
        lockIcon->setObjectName(QStringLiteral("lockSymbol"));
        // The lock symbol is sized to the badge font's ascent so it matches the height of the
        // neighbouring text.
        const int side = QFontMetrics(WindowStyle::font(9.5, QFont::DemiBold)).ascent();
        lockIcon->setPixmap(
            SymbolIcon::bundledIcon(QStringLiteral("lock.fill"), WindowStyle::orange(pal))
                .pixmap(side, side));
        badges->addWidget(lockIcon);
        QLabel* lock = label(QString(), WindowStyle::font(9.5, QFont::DemiBold), box);
        lock->setText(coloredText(qs(S::statEncrypted()), WindowStyle::orange(pal)));
        badges->addWidget(lock);
    }
    badges->addStretch(1);
    identity->addLayout(badges);
    header->addLayout(identity, 1);
    column->addLayout(header);

    if (!folder) {
        // The preview stage may be nullptr when there is nothing to show, and then no row is
        // added.
        if (QWidget* stage = buildPreviewStage(entry)) column->addWidget(stage);
    }

    // Actions: side by side while both titles fit whole, else one above the other.
    auto* actions = new QBoxLayout(QBoxLayout::LeftToRight);
    actions->setSpacing(6);
    PillButton* extract =
        actionButton(qs(S::extractThisItem()), QStringLiteral("arrow.up.doc.on.clipboard"),
                     PillButton::Look::prominent, box);
    extract->setObjectName(QStringLiteral("extractThisItem"));
    // The same extract-sheet call is made from the multi-selection summary.
    connect(extract, &PillButton::clicked, this, [this] { viewModel_.presentExtractSheet(true); });
    actions->addWidget(extract, 1);
    if (!folder) {
        PillButton* open =
            actionButton(qs(S::openFileDirect()), QStringLiteral("arrow.up.forward.app"),
                         PillButton::Look::plain, box);
        open->setObjectName(QStringLiteral("openFileDirect"));
        // These metrics match actionButtonMetrics for the plain look but leave out fillWidth, so
        // Open keeps its natural width next to the stretching Extract button.
        PillButton::Metrics metrics;
        metrics.height = 30;
        metrics.paddingX = 8;
        metrics.minimumScale = 0.82;
        metrics.border = true;
        open->setMetrics(metrics);
        // entry refers to a value that lives only while refresh runs, so click handlers capture
        // their own copy.
        const ArchiveEntry kept = entry;
        connect(open, &PillButton::clicked, this,
                [this, kept] { viewModel_.openEntryDirectly(kept); });
        actions->addWidget(open);
        // Measured with the side-by-side metrics: if, say, 150 + 6 + 120 px exceeds kContentWidth,
        // the row turns vertical and Open switches to full-width metrics.
        if (extract->sizeHint().width() + actions->spacing() + open->sizeHint().width() >
            kContentWidth) {
            actions->setDirection(QBoxLayout::TopToBottom);
            open->setMetrics(actionButtonMetrics(PillButton::Look::plain));
        }
    }
    column->addLayout(actions);
    if (!folder) {
        PillButton* look = actionButton(qs(S::quickLook()), QStringLiteral("eye.fill"),
                                        PillButton::Look::plain, box);
        look->setObjectName(QStringLiteral("quickLookButton"));
        connect(look, &PillButton::clicked, this,
                [this] { viewModel_.toggleQuickLookForSelection(); });
        column->addWidget(look);
    }
    // Rename appears only when the view model reports that the archive supports renaming.
    if (viewModel_.editSupport().canRename) {
        PillButton* rename = actionButton(qs(S::t("Rename…", "Yeniden Adlandır…")),
                                          QStringLiteral("doc.text"), PillButton::Look::plain, box);
        rename->setObjectName(QStringLiteral("renameButton"));
        const ArchiveEntry kept = entry;
        connect(rename, &PillButton::clicked, this,
                [this, kept] { EntryNameDialog::promptRename(viewModel_, kept, window()); });
        column->addWidget(rename);
    }
    column->addWidget(divider(box));

    // Metadata.
    const auto& listing = viewModel_.listing();
    // With a listing loaded, the tree supplies both sizes; without one, the entry's own
    // uncompressed and compressed sizes are used.
    const std::int64_t size =
        listing ? listing->tree()->effectiveSize(entry) : entry.uncompressedSize();
    const std::int64_t packed =
        listing ? listing->tree()->effectivePackedSize(entry) : entry.compressedSize();
    auto* meta = new RoundedBox(WindowStyle::faded(WindowStyle::primary(pal), 0.05),
                                Qt::transparent, 10, box);
    meta->setObjectName(QStringLiteral("metadataBox"));
    auto* metaColumn = new QVBoxLayout(meta);
    metaColumn->setContentsMargins(10, 10, 10, 10);
    metaColumn->setSpacing(7);
    metaColumn->addWidget(metaRow(qs(S::t("Path", "Yol")), qs(entry.id()), true));
    // The link row appears only for entries that have a target, and its name says whether the link
    // is symbolic or hard.
    if (const auto target = entry.linkTarget()) {
        metaColumn->addWidget(metaRow(entry.isSymbolicLink()
                                          ? qs(S::t("Link to", "Bağ hedefi"))
                                          : qs(S::t("Hard link to", "Sabit bağ hedefi")),
                                      qs(*target), true));
    }
    metaColumn->addWidget(
        metaRow(qs(S::statOriginal()), qs(ByteSizeFormatter::format(size)), false));
    // A file of a solid archive has no packed size of its own: say so, and give the size of
    // the block it starts (once, on that file) without calling it this file's saving.
    const bool solidFile = !folder && listing && listing->info().isSolid;
    // Folders and entries of non-solid archives show their packed size as it is; the other two
    // branches handle files of a solid archive.
    if (!solidFile) {
        metaColumn->addWidget(
            metaRow(qs(S::colPacked()), qs(ByteSizeFormatter::format(packed)), false));
    } else if (packed > 0) {
        metaColumn->addWidget(
            metaRow(qs(S::colPacked()),
                    qs(S::t("Solid block starting here: ", "Burada başlayan katı blok: ")) +
                        qs(ByteSizeFormatter::format(packed)),
                    false));
    } else {
        metaColumn->addWidget(metaRow(
            qs(S::colPacked()),
            qs(S::t("In a solid block with other files", "Başka dosyalarla aynı katı blokta")),
            false));
    }
    // No ratio for solid files, empty entries (no division by zero) or entries that grew when
    // packed (no negative saving). Example: size 1000 and packed 250 give (1 − 0.25) × 100 =
    // 75.0%.
    if (!solidFile && size >= 1 && size >= packed) {
        const double ratio =
            (1.0 - static_cast<double>(packed) / static_cast<double>(size)) * 100.0;
        metaColumn->addWidget(
            metaRow(qs(S::colRatio()), QString::asprintf("%.1f%%", ratio), false));
    }
    // Method and CRC rows appear only when the value is present and non-empty.
    if (const auto method = entry.method(); method && !method->empty()) {
        metaColumn->addWidget(metaRow(qs(S::t("Method", "Yöntem")), qs(*method), false));
    }
    if (const auto crc = entry.crc32(); crc && !crc->empty()) {
        metaColumn->addWidget(metaRow(QStringLiteral("CRC32"), qs(*crc), true));
    }
    if (folder && listing) {
        // The file count appears only when the tree has a node for this folder's ID.
        if (const auto node = listing->tree()->folderNode(entry.id())) {
            metaColumn->addWidget(
                metaRow(qs(S::statFiles()), QString::number(node->recursiveFileCount), false));
        }
    }
    // The 20 px are the box's 10 px left and right margins; this must run after all rows are
    // added, since it finds them by object name.
    alignMetaNames(meta, kContentWidth - 20);
    column->addWidget(meta);

    // Checksums.
    if (!folder) {
        // Digests already available are shown, each with a copy button; otherwise a button offers
        // to compute them.
        if (const auto& sums = viewModel_.activeChecksums()) {
            auto* box2 = new RoundedBox(WindowStyle::faded(WindowStyle::green(pal), 0.08),
                                        WindowStyle::faded(WindowStyle::green(pal), 0.22), 10, box);
            box2->setObjectName(QStringLiteral("checksumBox"));
            auto* sumColumn = new QVBoxLayout(box2);
            sumColumn->setContentsMargins(10, 10, 10, 10);
            sumColumn->setSpacing(6);
            sumColumn->addWidget(metaRow(QStringLiteral("SHA-256"), qs(sums->sha256), true));
            sumColumn->addWidget(metaRow(QStringLiteral("MD5"), qs(sums->md5), true));
            alignMetaNames(box2, kContentWidth - 20);
            column->addWidget(box2);
        } else {
            const bool computing = viewModel_.isComputingChecksums();
            PillButton* compute = actionButton(
                computing ? qs(S::t("Computing…", "Hesaplanıyor…")) : qs(S::computeHashes()),
                QStringLiteral("number.square"), PillButton::Look::plain, box);
            compute->setObjectName(QStringLiteral("computeHashes"));
            // While computing, the button shows a progress title and cannot be pressed again.
            compute->setEnabled(!computing);
            connect(compute, &PillButton::clicked, this, [this] {
                // The primary selection is read again at click time, so the digests are computed
                // for whatever is selected then, and never for a folder.
                const std::optional<ArchiveEntry> primary = viewModel_.primarySelectedEntry();
                if (primary && !primary->isDirectory()) viewModel_.computeChecksums(*primary);
            });
            column->addWidget(compute);
        }
    }
    return box;
}

QWidget* PreviewInspector::buildPreviewStage(const ArchiveEntry& entry) {
    const QPalette& pal = palette();
    const QColor primary = WindowStyle::primary(pal);
    // States are checked in a fixed order (loading, manual load, image, text, PDF, error), and the
    // first that applies decides the stage.
    if (viewModel_.isLoadingPreview()) {
        auto* box = new RoundedBox(WindowStyle::faded(primary, 0.05), Qt::transparent, 10);
        box->setObjectName(QStringLiteral("previewLoading"));
        // A fixed height keeps the panel from jumping when the loading box is replaced by the
        // actual preview.
        box->setFixedHeight(150);
        auto* column = new QVBoxLayout(box);
        column->setSpacing(8);
        column->addStretch(1);
        column->addWidget(new SpinnerWidget(18, box), 0, Qt::AlignHCenter);
        QLabel* text = label(qs(S::t("Extracting preview…", "Önizleme çıkarılıyor…")),
                             WindowStyle::font(10.5), box, QPalette::PlaceholderText);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return box;
    }
    if (viewModel_.previewRequiresManualLoad()) {
        auto* box = new RoundedBox(WindowStyle::faded(primary, 0.05), Qt::transparent, 10);
        box->setObjectName(QStringLiteral("previewManualLoad"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);
        auto* icon = new QLabel(box);
        icon->setPixmap(
            SymbolIcon::bundledIcon(QStringLiteral("doc.viewfinder"), WindowStyle::secondary(pal))
                .pixmap(24, 24));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        // Why the preview waits: a solid or large entry costs time to extract; a small
        // entry of a non-solid archive waits only for its password.
        const auto& listing = viewModel_.listing();
        // The note asks for a password only for an encrypted entry of a non-solid archive within
        // the automatic preview size limit; every other case gets the solid or large-entry note.
        const bool waitsForPassword =
            entry.isEncrypted() && listing && !listing->info().isSolid &&
            entry.uncompressedSize() <= ArchiveViewModel::kAutomaticPreviewByteLimit;
        QLabel* note =
            label(waitsForPassword ? qs(S::t("Encrypted entry — click below to enter the password "
                                             "and preview it.",
                                             "Şifreli öğe — parolayı girip önizlemek için aşağıya "
                                             "tıklayın."))
                                   : qs(S::solidPreviewNote()),
                  WindowStyle::font(10.5), box, QPalette::PlaceholderText);
        note->setObjectName(QStringLiteral("manualLoadNote"));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        column->addWidget(note);
        auto* load = new PillButton(box);
        load->setObjectName(QStringLiteral("loadLargePreview"));
        load->setText(qs(S::loadLargePreview()));
        load->setLook(PillButton::Look::prominent);
        PillButton::Metrics metrics;
        metrics.height = 24;
        metrics.fontSize = 11;
        metrics.paddingX = 10;
        metrics.radius = 6;
        load->setMetrics(metrics);
        const ArchiveEntry kept = entry;
        connect(load, &PillButton::clicked, this,
                [this, kept] { viewModel_.preparePreview(kept, true); });
        column->addWidget(load, 0, Qt::AlignHCenter);
        return box;
    }
    if (const auto& image = viewModel_.previewImage()) {
        auto* box = new RoundedBox(QColor(0, 0, 0, 71), WindowStyle::faded(primary, 0.12), 10);
        box->setObjectName(QStringLiteral("previewImage"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(6, 6, 6, 6);
        auto* picture = new QLabel(box);
        // Room inside the box: the content width and a 210 px height, each less the 6 px margins
        // on both sides.
        const QSize room(kContentWidth - 12, 210 - 12);
        const qreal ratio = devicePixelRatioF();
        // Scaling to room times the device pixel ratio and then tagging the image with that ratio
        // keeps it sharp on high-DPI screens while it occupies room in logical pixels.
        QImage scaled = image->scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        picture->setPixmap(QPixmap::fromImage(scaled));
        picture->setAlignment(Qt::AlignCenter);
        column->addWidget(picture);
        return box;
    }
    if (const auto& text = viewModel_.previewText()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("previewText"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->addWidget(label(qs(entry.fileExtension()).toUpper(),
                             WindowStyle::font(9.5, QFont::Bold), box, QPalette::PlaceholderText));
        row->addStretch(1);
        auto* copy = new PillButton(box);
        copy->setObjectName(QStringLiteral("copyTextContent"));
        copy->setText(qs(S::copyTextContent()));
        PillButton::Metrics metrics;
        metrics.height = 20;
        metrics.fontSize = 10;
        metrics.weight = QFont::Normal;
        metrics.paddingX = 7;
        metrics.radius = 5;
        copy->setMetrics(metrics);
        // The whole text is copied into the handler so the copy button still works after the view
        // model's preview changes.
        const QString whole = *text;
        connect(copy, &PillButton::clicked, this, [this, whole] { copyText(whole); });
        row->addWidget(copy);
        column->addLayout(row);
        auto* view = new QPlainTextEdit(box);
        view->setObjectName(QStringLiteral("previewTextView"));
        view->setReadOnly(true);
        // Without wrapping, lines appear as they are in the file and scroll sideways inside the
        // fixed 195 px view.
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(WindowStyle::monospace(10.5));
        view->setPlainText(whole);
        view->setFixedHeight(195);
        view->setFrameShape(QFrame::NoFrame);
        const bool dark = WindowStyle::isDark(pal);
        // Only the background depends on dark mode; the border and text colours follow the primary
        // colour.
        view->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; "
                           "border-radius: 8px; padding: 4px; color: %3; }")
                .arg(dark ? QStringLiteral("rgba(0,0,0,66)") : QStringLiteral("rgba(0,0,0,14)"),
                     WindowStyle::faded(primary, 0.12).name(QColor::HexArgb),
                     primary.name(QColor::HexArgb)));
        column->addWidget(view);
        return box;
    }
    // The extension is compared with lowercase pdf exactly, and the document is loaded and
    // rendered again on every refresh.
    if (entry.fileExtension() == "pdf" && viewModel_.previewLocalFileURL()) {
        QPdfDocument document;
        if (document.load(*viewModel_.previewLocalFileURL()) == QPdfDocument::Error::None &&
            document.pageCount() > 0) {
            // The page in its own shape, at most 280 × 360: a landscape page stays wide.
            const QSizeF points = document.pagePointSize(0);
            // The 280 × 360 default is kept when the page reports no positive size.
            QSize side(280, 360);
            if (points.width() > 0 && points.height() > 0) {
                // Example: a 612 × 792 pt portrait page becomes 278 × 360, and an 842 × 595 pt
                // landscape page becomes 280 × 198.
                side = points.scaled(QSizeF(280, 360), Qt::KeepAspectRatio).toSize();
            }
            const QImage page = document.render(0, side);
            if (!page.isNull()) {
                auto* box = new RoundedBox(QColor(255, 255, 255, 235), Qt::transparent, 10);
                box->setObjectName(QStringLiteral("previewPdf"));
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(6, 6, 6, 6);
                auto* picture = new QLabel(box);
                // The rendered page is scaled again to fit the content width and a 220 px height,
                // each less the 6 px margins on both sides.
                picture->setPixmap(
                    QPixmap::fromImage(page.scaled(QSize(kContentWidth - 12, 220 - 12),
                                                   Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                picture->setAlignment(Qt::AlignCenter);
                column->addWidget(picture);
                return box;
            }
        }
    }
    // The error comes last, so a loading, manual-load, image, text or PDF stage is shown instead
    // of it when one applies.
    if (const auto& error = viewModel_.previewErrorText()) {
        auto* box =
            new RoundedBox(WindowStyle::faded(WindowStyle::orange(pal), 0.10), Qt::transparent, 8);
        box->setObjectName(QStringLiteral("previewError"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(10, 10, 10, 10);
        QLabel* text = label(QString(), WindowStyle::font(10), box);
        text->setText(coloredText(*error, WindowStyle::orange(pal)));
        text->setWordWrap(true);
        column->addWidget(text);
        return box;
    }
    // Nothing applies: the caller adds no preview row.
    return nullptr;
}

QWidget* PreviewInspector::metaRow(const QString& name, const QString& value, bool copyable) {
    auto* row = new QWidget;
    // The row's own name embeds the shown name, so each row can be found by which value it holds.
    row->setObjectName(QStringLiteral("meta_") + name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* key = label(name, WindowStyle::font(10), row, QPalette::PlaceholderText);
    key->setObjectName(QStringLiteral("metaName"));
    // 72 px is only a starting width; alignMetaNames later sets every name in the box to the
    // shared column width.
    key->setFixedWidth(72);
    key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(key, 0, Qt::AlignTop);
    QLabel* shown = label(value, WindowStyle::font(10, QFont::Medium), row);
    shown->setObjectName(QStringLiteral("metaValue"));
    // Long values (paths, digests) are broken into lines once the name column's width is
    // known (alignMetaNames): no word wrapping, whose late height left blank gaps, and no
    // invisible break characters, which some fonts draw as gaps.
    shown->setWordWrap(false);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The value can be selected with the mouse but is always plain text, so paths containing
    // markup are never interpreted.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setTextFormat(Qt::PlainText);
    shown->setText(value);
    // The tooltip keeps the whole unwrapped value, which alignMetaNames reads back when it breaks
    // long values.
    shown->setToolTip(value);
    shown->setMinimumWidth(40);
    shown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(shown, 1, Qt::AlignTop);
    if (copyable) {
        auto* copy = new PillButton(row);
        copy->setObjectName(QStringLiteral("copyButton"));
        copy->setSymbol(QStringLiteral("doc.on.doc"));
        copy->setLook(PillButton::Look::quiet);
        PillButton::Metrics metrics;
        metrics.height = 16;
        // The 16 px width here matches the 16 px alignMetaNames subtracts for rows with a copy
        // button.
        metrics.fixedWidth = 16;
        metrics.paddingX = 0;
        metrics.iconSize = 11;
        metrics.radius = 4;
        metrics.border = false;
        copy->setMetrics(metrics);
        // The handler copies the original value, never the line-broken text the label may later
        // show.
        connect(copy, &PillButton::clicked, this, [this, value] { copyText(value); });
        line->addWidget(copy, 0, Qt::AlignTop);
    }
    return row;
}

QWidget* PreviewInspector::buildMultiSelection() {
    const QPalette& pal = palette();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("multiSelectionSummary"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setPixmap(
        SymbolIcon::bundledIcon(QStringLiteral("doc.on.doc.fill"), WindowStyle::accent(pal))
            .pixmap(24, 24));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // countText takes a plural pattern with %d and a separate form for exactly one item.
    QLabel* count =
        label(qs(S::countText("%d items selected", "%d öğe seçili", "1 item selected",
                              static_cast<std::int64_t>(viewModel_.selectedEntryIDs().size()))),
              WindowStyle::font(12.5, QFont::Bold), box);
    count->setObjectName(QStringLiteral("selectionCount"));
    texts->addWidget(count);
    QLabel* bytes = label(qs(ByteSizeFormatter::format(viewModel_.selectedTotalBytes())),
                          WindowStyle::font(10.5), box, QPalette::PlaceholderText);
    bytes->setObjectName(QStringLiteral("selectionBytes"));
    texts->addWidget(bytes);
    row->addLayout(texts, 1);
    column->addLayout(row);
    PillButton* extract =
        actionButton(qs(S::extractSelected()), QStringLiteral("arrow.up.doc.on.clipboard"),
                     PillButton::Look::prominent, box);
    connect(extract, &PillButton::clicked, this, [this] { viewModel_.presentExtractSheet(true); });
    column->addWidget(extract);
    PillButton* here = actionButton(qs(S::extractHere()), QStringLiteral("tray.and.arrow.down"),
                                    PillButton::Look::plain, box);
    connect(here, &PillButton::clicked, this, [this] { viewModel_.quickExtractHere(true); });
    column->addWidget(here);
    // Delete is offered only when a listing is loaded and reports that the archive can be
    // modified.
    if (viewModel_.listing() && viewModel_.listing()->info().isModifiable) {
        PillButton* remove = actionButton(qs(S::deleteSelected()), QStringLiteral("trash"),
                                          PillButton::Look::destructive, box);
        remove->setObjectName(QStringLiteral("deleteSelected"));
        // Deleting is not done here; the panel emits deleteRequested and leaves the action to
        // whoever is connected.
        connect(remove, &PillButton::clicked, this, &PreviewInspector::deleteRequested);
        column->addWidget(remove);
    }
    return box;
}

QWidget* PreviewInspector::buildEmptySelection() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptySelection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setPixmap(SymbolIcon::bundledIcon(QStringLiteral("doc.text.magnifyingglass"),
                                            WindowStyle::tertiary(palette()))
                        .pixmap(32, 32));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* hint =
        label(qs(S::noSelectionHint()), WindowStyle::font(10.5), box, QPalette::PlaceholderText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    // The archive's own comment, when it has one or can take one.
    const QString comment = viewModel_.archiveComment();
    const bool editable = viewModel_.editSupport().canEditComment;
    // The comment section appears when the archive has a comment, when comments can be edited, or
    // both.
    if (!comment.isEmpty() || editable) {
        column->addWidget(divider(box));
        QLabel* heading = label(qs(S::t("Comment", "Yorum")), WindowStyle::font(10.5, QFont::Bold), box,
                                QPalette::PlaceholderText);
        column->addWidget(heading);
        if (!comment.isEmpty()) {
            auto* text = new QLabel(comment, box);
            text->setObjectName(QStringLiteral("archiveComment"));
            text->setFont(WindowStyle::font(11));
            text->setWordWrap(true);
            // Plain text keeps markup in the archive comment from being rendered.
            text->setTextFormat(Qt::PlainText);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(text);
        }
        if (editable) {
            PillButton* edit = actionButton(qs(S::t("Edit Comment…", "Yorumu Düzenle…")),
                                            QStringLiteral("doc.text"), PillButton::Look::plain, box);
            edit->setObjectName(QStringLiteral("editComment"));
            connect(edit, &PillButton::clicked, this,
                    [this] { (new CommentDialog(viewModel_, window()))->open(); });
            column->addWidget(edit);
        }
    }
    return box;
}

}  // namespace kelvane::app
