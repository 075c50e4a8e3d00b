/*
 * Shows the shared transcript in a list and sends each entered line on as if it had been spoken.
 * The constructor first copies the lines the transcript already holds and then follows its
 * signals, so the window can be opened in the middle of a conversation. Typed text is not put in
 * the list here; a line shows up only when the transcript announces one.
 */
#include "ui/app/TypedConsole.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

TypedConsole::TypedConsole(QWidget* parent)
    : QWidget(parent, Qt::Window), transcript_(new QListWidget(this)), command_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("typedConsole"));
    setWindowTitle(QStringLiteral("Tavrel - typed commands"));
    resize(360, 320);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Conversation"), this));
    column->addWidget(transcript_, 1);
    transcript_->setAccessibleName(QStringLiteral("Conversation"));
    // A long answer wraps inside the window, and again when the window is
    // resized, instead of running past its edge.
    transcript_->setWordWrap(true);
    transcript_->setTextElideMode(Qt::ElideNone);
    transcript_->setResizeMode(QListView::Adjust);
    transcript_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transcript_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    command_->setObjectName(QStringLiteral("command"));
    command_->setAccessibleName(QStringLiteral("Say"));
    command_->setPlaceholderText(QStringLiteral("Type what you would say, then Enter"));
    column->addWidget(command_);

    Transcript& transcript = Transcript::shared();
    for (const QString& line : transcript.lines()) transcript_->addItem(line);
    // The window is the context of this connection, so destroying it also ends the connection and
    // the lambda cannot reach a deleted list.
    connect(&transcript, &Transcript::lineAdded, this, [this](const QString& line) {
        transcript_->addItem(line);
        transcript_->scrollToBottom();
    });
    connect(&transcript, &Transcript::cleared, transcript_, &QListWidget::clear);
    connect(command_, &QLineEdit::returnPressed, this, [this] {
        const QString text = command_->text().trimmed();
        // Blanks alone trim to nothing: they are not submitted, and they stay in the field.
        if (text.isEmpty()) return;
        command_->clear();
        // Switched off before the words are submitted, so that whatever runs inside submitTyped()
        // already finds navigation mode off.
        TavrelBrain::setIsNavigationMode(false);
        ShellVoice::shared().submitTyped(text);
    });
}

}  // namespace tavrel
