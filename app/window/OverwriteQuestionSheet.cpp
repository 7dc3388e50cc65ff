/*
 * Shows the view model's pending overwrite question as a sheet. It shows the clashing name, the
 * question's place in the run, the folder, the size and date of the existing item and of the
 * archive's copy, an "Apply to All" box and four buttons. The sheet is driven by the view model's
 * show flag, and each new question while visible runs refresh, refits the height and focuses Skip.
 * Replace, Skip and Keep Both all go through answer, which adds the "Apply to All" choice. Cancel
 * calls cancelOverwriteQuestion, and confirm and initialFocus both lead to Skip. Labels come from
 * a callback handed to LanguageFollower::follow.
 */
#include "window/OverwriteQuestionSheet.hpp"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <chrono>

#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/CapsuleBadge.hpp"
#include "window/InterfaceLog.hpp"
#include "window/LanguageFollower.hpp"
#include "window/LeftToRightText.hpp"
#include "window/MiddleElidedLabel.hpp"
#include "window/RoundedPanel.hpp"
#include "window/SheetParts.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString dateText(const std::optional<ArchiveTimestamp>& date) {
    // A missing date shows as a dash.
    if (!date) return QStringLiteral("—");
    // The timestamp's time since its epoch, in milliseconds, is formatted in the current locale's
    // short date-and-time format.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    return LeftToRightText::isolated(
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat));
}

QString factsText(std::int64_t size, const std::optional<ArchiveTimestamp>& date) {
    // Gives the formatted size, a middle dot, then the date or the dash.
    return LeftToRightText::isolated(text(ByteSizeFormatter::format(size))) +
           QStringLiteral(" · ") + dateText(date);
}

}  // namespace

OverwriteQuestionSheet::OverwriteQuestionSheet(ArchiveViewModel& viewModel, QWidget* parentWindow)
    : BoundSheet(viewModel, parentWindow, kWidth),
      title_(nullptr),
      badge_(new CapsuleBadge(QFont::DemiBold, 9, 3, this)),
      folder_(new MiddleElidedLabel(this)),
      existing_(new QLabel(this)),
      incoming_(new QLabel(this)),
      applyToAll_(new QCheckBox(this)),
      cancel_(SheetParts::plainButton(QString(), this)),
      keepBoth_(SheetParts::plainButton(QString(), this)),
      skip_(SheetParts::plainButton(QString(), this)),
      replace_(SheetParts::plainButton(QString(), this)) {
    setObjectName(QStringLiteral("overwriteQuestion"));
    applyToAll_->setObjectName(QStringLiteral("applyToAll"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    keepBoth_->setObjectName(QStringLiteral("keepBoth"));
    skip_->setObjectName(QStringLiteral("skip"));
    replace_->setObjectName(QStringLiteral("replace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    // title_ is null until the header label is made here. Word wrap lets a long name take more
    // lines within the sheet's width.
    title_ = SheetParts::addHeaderLabel(header, QStringLiteral("doc.on.doc"), QString(), this);
    title_->setWordWrap(true);
    header->setStretchFactor(title_, 1);
    header->addWidget(badge_, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    auto* folderBlock = new QVBoxLayout;
    folderBlock->setSpacing(6);
    auto* folderTitle = new QLabel(this);
    folderTitle->setFont(SheetFonts::caption(QFont::DemiBold));
    folderBlock->addWidget(folderTitle);
    auto* pathBox = new RoundedPanel(QPalette::WindowText, 0.06, 7, this);
    auto* pathLayout = new QHBoxLayout(pathBox);
    pathLayout->setContentsMargins(9, 6, 9, 6);
    folder_->setFont(SheetFonts::monospacedCaption());
    folder_->setReadsLeftToRight(true);
    pathLayout->addWidget(folder_);
    folderBlock->addWidget(pathBox);
    column->addLayout(folderBlock);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(6);
    auto* existingTitle = new QLabel(this);
    auto* incomingTitle = new QLabel(this);
    // Both row captions use the placeholder colour, setting them apart from the facts beside them.
    for (QLabel* label : {existingTitle, incomingTitle}) {
        label->setFont(SheetFonts::callout());
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    existing_->setObjectName(QStringLiteral("existingFacts"));
    incoming_->setObjectName(QStringLiteral("incomingFacts"));
    for (QLabel* label : {existing_, incoming_}) {
        label->setFont(SheetFonts::callout());
        // The facts can be selected with the mouse and copied.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    facts->addWidget(existingTitle, 0, 0);
    facts->addWidget(existing_, 0, 1);
    facts->addWidget(incomingTitle, 1, 0);
    facts->addWidget(incoming_, 1, 1);
    facts->setColumnStretch(1, 1);
    column->addLayout(facts);

    applyToAll_->setFont(SheetFonts::callout());
    column->addWidget(applyToAll_);

    column->addWidget(SheetParts::divider(this));
    auto* buttons = new QHBoxLayout;
    // Cancel sits alone on the left; the three answers follow the stretch on the right.
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(keepBoth_);
    buttons->addWidget(skip_);
    buttons->addWidget(replace_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &OverwriteQuestionSheet::cancelSheet);
    // The answer is passed as an int and turned back into an OverwriteAnswer in answer.
    connect(replace_, &QPushButton::clicked, this,
            [this] { answer(static_cast<int>(OverwriteAnswer::replace)); });
    connect(skip_, &QPushButton::clicked, this,
            [this] { answer(static_cast<int>(OverwriteAnswer::skip)); });
    connect(keepBoth_, &QPushButton::clicked, this,
            [this] { answer(static_cast<int>(OverwriteAnswer::keepBoth)); });

    // The callback copies the caption pointers, since those labels are locals of the constructor.
    LanguageFollower::follow(viewModel_, this, [=, this] {
        setWindowTitle(text(S::t("File Already Exists", "Dosya Zaten Var")));
        folderTitle->setText(text(S::t("In the Folder", "Bulunduğu Klasör")));
        existingTitle->setText(text(S::t("Already there:", "Mevcut olan:")));
        incomingTitle->setText(text(S::t("From the archive:", "Arşivdeki:")));
        // The ampersands mark the keyboard mnemonics.
        applyToAll_->setText(text(S::t("&Apply to All", "&Tümüne Uygula")));
        cancel_->setText(SheetParts::literal(text(S::cancel())));
        keepBoth_->setText(text(S::t("Keep &Both", "İ&kisini de Koru")));
        skip_->setText(text(S::t("&Skip", "&Atla")));
        replace_->setText(text(S::t("&Replace", "&Değiştir")));
    });

    connect(&viewModel_, &ArchiveViewModel::overwriteQuestionChanged, this, [this] {
        // A change while the sheet is hidden, or one that leaves no question, is ignored here.
        if (!isVisible() || !viewModel_.overwriteQuestion()) return;
        refresh();
        fitHeight();
        // Skip takes focus for each new question, matching initialFocus and confirm.
        skip_->setFocus(Qt::OtherFocusReason);
        qCInfo(interfaceLog).noquote() << "overwrite question:" << title_->text();
    });
    connect(&viewModel_, &ArchiveViewModel::showOverwriteQuestionChanged, this, [this] {
        follow(viewModel_.showOverwriteQuestion());
        if (isVisible()) qCInfo(interfaceLog).noquote() << "overwrite question:" << title_->text();
    });
    // Also run once here, so a sheet made while a question is already pending starts in step with
    // the current flag.
    follow(viewModel_.showOverwriteQuestion());
}

void OverwriteQuestionSheet::refresh() {
    // Replace is the one answer that loses the file there: drawn in the appearance's red
    // (read again when the appearance changes).
    QPalette red;  // only this role is set: the others follow the sheet's
    red.setColor(QPalette::ButtonText, WindowStyle::red(palette()));
    replace_->setPalette(red);
    const std::optional<OverwriteQuestion>& question = viewModel_.overwriteQuestion();
    // With no question, only the red is updated.
    if (!question) return;
    title_->setText(text(S::t("“%1” already exists", "“%1” zaten var"))
                        .arg(LeftToRightText::isolated(question->name)));
    // For question 2 of 5 this reads "2 of 5" in English. The badge shows only when the run has
    // more than one question.
    badge_->setText(text(S::t("%1 of %2", "%1 / %2"))
                        .arg(QLocale().toString(static_cast<qulonglong>(question->number)),
                             QLocale().toString(static_cast<qulonglong>(question->count))));
    badge_->setVisible(question->count > 1);
    folder_->setText(question->folder);
    existing_->setText(question->existingIsFolder
                           ? text(S::t("A folder", "Bir klasör"))
                           : factsText(question->existingSize, question->existingModified));
    incoming_->setText(factsText(question->incomingSize, question->incomingModified));
    // "Apply to All" stays as the user left it for the questions after this one.
    applyToAll_->setVisible(question->count > question->number);
    // The first question of a run starts unchecked.
    if (question->number == 1) applyToAll_->setChecked(false);
}

void OverwriteQuestionSheet::answer(int answer) {
    // isHidden reflects the explicit hide from refresh, whether or not the sheet itself is on
    // screen.
    const bool forAll = !applyToAll_->isHidden() && applyToAll_->isChecked();
    viewModel_.answerOverwriteQuestion(static_cast<OverwriteAnswer>(answer), forAll);
}

void OverwriteQuestionSheet::confirm() {
    // Confirming without a button click answers Skip, the button initialFocus points to.
    answer(static_cast<int>(OverwriteAnswer::skip));
}

void OverwriteQuestionSheet::cancelSheet() {
    viewModel_.cancelOverwriteQuestion();
}

QWidget* OverwriteQuestionSheet::initialFocus() const {
    return skip_;
}

}  // namespace kelvane::app
