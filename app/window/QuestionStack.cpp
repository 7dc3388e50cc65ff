/*
 * Shows each pending question of the view model as a dark rounded capsule with its text and one
 * button per answer, rebuilt whenever questionsChanged fires. It floats over its parent outside
 * any layout. Both the parent's resizes, seen through an event filter, and the stack's own layout
 * requests call place, which centres it horizontally kTopOffset pixels from the top. An answer
 * click passes the question id and answer index to the view model. logged_ keeps the ids from the
 * last rebuild so a question is logged only once while it stands.
 */
#include "window/QuestionStack.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/LayoutClearing.hpp"
#include "window/RoundedPanel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

QuestionStack::QuestionStack(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("questionStack"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The parent must not be null; its resizes re-centre the stack.
    parent->installEventFilter(this);
    connect(&viewModel_, &ArchiveViewModel::questionsChanged, this, &QuestionStack::rebuild);
    rebuild();
}

bool QuestionStack::eventFilter(QObject* watched, QEvent* event) {
    // Returns the base filter's answer, so the resize still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

bool QuestionStack::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Placed after the base class handles the request, so the layout has updated the size hint
    // that place reads.
    if (event->type() == QEvent::LayoutRequest) place();
    return handled;
}

void QuestionStack::rebuild() {
    clearLayout(column_);
    // Becomes logged_ at the end, so an id that leaves the board and later returns is logged
    // again.
    std::set<std::uint64_t> standing;
    for (const NoticeQuestion& question : viewModel_.questions()) {
        standing.insert(question.id);
        if (!logged_.contains(question.id)) {
            qCInfo(interfaceLog).noquote() << "question:" << question.text;
        }
        auto* panel = new RoundedPanel(QColor(0, 0, 0), 0.86, 14, this);
        panel->setObjectName(QStringLiteral("question"));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(16, 8, 10, 8);
        row->setSpacing(10);
        auto* text = new QLabel(question.text, panel);
        text->setFont(WindowStyle::font(12, QFont::Medium));
        QPalette white = text->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(white);
        text->setWordWrap(true);
        text->setMaximumWidth(420);
        row->addWidget(text, 1);
        for (std::size_t answer = 0; answer < question.answers.size(); ++answer) {
            auto* button = new QPushButton(question.answers[answer].label, panel);
            button->setObjectName(QStringLiteral("answer%1").arg(answer));
            // The first answer is the default button, so Return chooses it.
            button->setDefault(answer == 0);
            connect(button, &QPushButton::clicked, this,
                    [this, id = question.id, answer] { viewModel_.answerQuestion(id, answer); });
            row->addWidget(button);
        }
        column_->addWidget(panel);
    }
    logged_ = std::move(standing);
    // Hidden when no question stands; raise keeps it above siblings created after it.
    setVisible(!viewModel_.questions().empty());
    place();
    raise();
}

void QuestionStack::place() {
    if (parentWidget() == nullptr) return;
    adjustSize();
    const QSize size = sizeHint();
    // E.g. a parent 1000 wide and a stack 500 wide gives x = 250.
    move((parentWidget()->width() - size.width()) / 2, kTopOffset);
    resize(size);
}

}  // namespace kelvane::app
