/*
 * Builds the sign-in page and the home page, keeps both in one stack and switches between them
 * without rebuilding, so field contents and lists survive a switch. User input passes through
 * submitSignIn and submitCommand, which trim and check it, or straight from a button or list row,
 * and leaves as a signal; nothing here signs anyone in or runs a command. Results come back
 * through the show and set methods. The conversation list mirrors the shared Transcript, so lines
 * written elsewhere appear without a call to the window.
 */
#include "ui/shell/ShellWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/shell/Transcript.h"

namespace tavrel {

// Both pages have to be built before the transcript is hooked up, because transcript_ is created
// in buildHome. They are also built before setCurrentWidget, which needs a page that is already in
// the stack.
ShellWindow::ShellWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tavrel"));
    resize(kWidth, kHeight);
    setMinimumSize(300, 480);
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    buildLogin();
    buildHome();
    pages_->setCurrentWidget(loginPage_);

    // Lines written before this window existed are copied first; later ones arrive through
    // lineAdded. Without the copy, a window opened late would start with an empty conversation.
    Transcript& transcript = Transcript::shared();
    for (const QString& line : transcript.lines()) transcript_->addItem(line);
    connect(&transcript, &Transcript::lineAdded, this, [this](const QString& line) {
        transcript_->addItem(line);
        transcript_->scrollToBottom();
    });
    // The list itself is the receiver, so the connection ends with it. Clearing the Transcript
    // empties the view too, which is how one user's conversation leaves the screen before the next
    // user sees it.
    connect(&transcript, &Transcript::cleared, transcript_, &QListWidget::clear);
}

void ShellWindow::buildLogin() {
    loginPage_ = new QWidget(pages_);
    auto* column = new QVBoxLayout(loginPage_);
    column->setContentsMargins(24, 48, 24, 24);
    auto* title = new QLabel(QStringLiteral("Tavrel"), loginPage_);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignHCenter);
    auto* subtitle = new QLabel(QStringLiteral("Your voice assistant. Please sign in."), loginPage_);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addSpacing(24);

    auto* form = new QFormLayout;
    userName_ = new QLineEdit(loginPage_);
    userName_->setObjectName(QStringLiteral("userName"));
    userName_->setPlaceholderText(QStringLiteral("user name"));
    password_ = new QLineEdit(loginPage_);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("password"));
    form->addRow(QStringLiteral("User name"), userName_);
    form->addRow(QStringLiteral("Password"), password_);
    column->addLayout(form);
    remember_ = new QCheckBox(QStringLiteral("Sign me in next time"), loginPage_);
    column->addWidget(remember_);
    signIn_ = new QPushButton(QStringLiteral("Sign in"), loginPage_);
    signIn_->setObjectName(QStringLiteral("signIn"));
    signIn_->setDefault(true);
    column->addWidget(signIn_);
    loginStatus_ = new QLabel(loginPage_);
    loginStatus_->setWordWrap(true);
    loginStatus_->setAlignment(Qt::AlignHCenter);
    column->addWidget(loginStatus_);
    column->addStretch(1);
    pages_->addWidget(loginPage_);

    connect(signIn_, &QPushButton::clicked, this, &ShellWindow::submitSignIn);
    // Return in the name field moves on to the password instead of submitting. Return in the
    // password field takes the same path as the button, so both meet the checks in submitSignIn.
    connect(userName_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &ShellWindow::submitSignIn);
}

void ShellWindow::buildHome() {
    homePage_ = new QWidget(pages_);
    auto* column = new QVBoxLayout(homePage_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    greeting_ = new QLabel(homePage_);
    logout_ = new QPushButton(QStringLiteral("Log out"), homePage_);
    logout_->setObjectName(QStringLiteral("logout"));
    top->addWidget(greeting_, 1);
    top->addWidget(logout_);
    column->addLayout(top);

    auto* listBar = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("< Back"), homePage_);
    back_->setObjectName(QStringLiteral("back"));
    listTitle_ = new QLabel(homePage_);
    QFont bold = listTitle_->font();
    bold.setBold(true);
    listTitle_->setFont(bold);
    listBar->addWidget(back_);
    listBar->addWidget(listTitle_, 1);
    column->addLayout(listBar);
    list_ = new QListWidget(homePage_);
    list_->setObjectName(QStringLiteral("list"));
    // The stretch factors 3 here and 4 for the transcript share out the height the other rows
    // leave: of 350 pixels the list gets about 150 and the conversation about 200.
    column->addWidget(list_, 3);
    listStatus_ = new QLabel(homePage_);
    listStatus_->setWordWrap(true);
    column->addWidget(listStatus_);

    question_ = new QLabel(homePage_);
    question_->setObjectName(QStringLiteral("question"));
    question_->setWordWrap(true);
    question_->setFrameShape(QFrame::StyledPanel);
    // Hidden explicitly, since isQuestionShown reads this flag and would otherwise report a
    // question from the start.
    question_->hide();
    column->addWidget(question_);

    auto* said = new QLabel(QStringLiteral("Conversation"), homePage_);
    said->setFont(bold);
    column->addWidget(said);
    transcript_ = new QListWidget(homePage_);
    transcript_->setObjectName(QStringLiteral("transcript"));
    transcript_->setWordWrap(true);
    transcript_->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(transcript_, 4);

    auto* commandRow = new QHBoxLayout;
    command_ = new QLineEdit(homePage_);
    command_->setObjectName(QStringLiteral("command"));
    command_->setPlaceholderText(QStringLiteral("type what you would say"));
    say_ = new QPushButton(QStringLiteral("Say"), homePage_);
    commandRow->addWidget(command_, 1);
    commandRow->addWidget(say_);
    column->addLayout(commandRow);

    auto* promptRow = new QHBoxLayout;
    ask_ = new QPushButton(QStringLiteral("Ask a question"), homePage_);
    ask_->setObjectName(QStringLiteral("ask"));
    feedback_ = new QPushButton(QStringLiteral("Feedback"), homePage_);
    feedback_->setObjectName(QStringLiteral("feedback"));
    promptRow->addWidget(ask_, 1);
    promptRow->addWidget(feedback_);
    column->addLayout(promptRow);
    pages_->addWidget(homePage_);

    connect(logout_, &QPushButton::clicked, this, &ShellWindow::logoutRequested);
    connect(ask_, &QPushButton::clicked, this, &ShellWindow::askRequested);
    connect(feedback_, &QPushButton::clicked, this, &ShellWindow::feedbackRequested);
    connect(back_, &QPushButton::clicked, this, &ShellWindow::backRequested);
    // The row, counted from 0, is what goes out, not the text. The receiver looks it up in its
    // model, so the entries given to setList must keep the model's order.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit entryChosen(list_->row(item)); });
    connect(command_, &QLineEdit::returnPressed, this, &ShellWindow::submitCommand);
    connect(say_, &QPushButton::clicked, this, &ShellWindow::submitCommand);
}

// The button's enabled state doubles as the "attempt running" flag set by setLoginEnabled, so a
// second submission is dropped while one is under way. The name is trimmed but the password is
// passed on exactly as typed, because spaces may belong to it: " ann " becomes "ann", while a
// password of two spaces counts as filled in.
void ShellWindow::submitSignIn() {
    if (!signIn_->isEnabled()) return;
    const QString name = userName_->text().trimmed();
    if (name.isEmpty() || password_->text().isEmpty()) {
        setLoginStatus(QStringLiteral("Please enter your user name and password."));
        return;
    }
    emit signInRequested(name, password_->text(), remember_->isChecked());
}

// The field is emptied before the signal goes out, so whatever the command sets off finds the line
// ready for the next one. The words travel in the local copy; blank input sends nothing and stays
// in the field.
void ShellWindow::submitCommand() {
    const QString text = command_->text().trimmed();
    if (text.isEmpty()) return;
    command_->clear();
    emit commandTyped(text);
}

// The fields are enabled before the focus is set, because a disabled widget cannot take it. The
// cursor goes to the first thing still to be typed: the name if it is unknown, otherwise the
// password. The status line is left alone, so a message set earlier stays readable.
void ShellWindow::showLogin(const QString& userName, const QString& password, bool remember) {
    userName_->setText(userName);
    password_->setText(password);
    remember_->setChecked(remember);
    setLoginEnabled(true);
    pages_->setCurrentWidget(loginPage_);
    (userName.isEmpty() ? userName_ : password_)->setFocus();
}

void ShellWindow::setLoginStatus(const QString& text) { loginStatus_->setText(text); }

// Disabling the button also blocks submitSignIn, so whoever disables the panel must enable it
// again when the attempt ends. showLogin does so as well.
void ShellWindow::setLoginEnabled(bool enabled) {
    signIn_->setEnabled(enabled);
    userName_->setEnabled(enabled);
    password_->setEnabled(enabled);
}

bool ShellWindow::isLoginShown() const { return pages_->currentWidget() == loginPage_; }

// The password is wiped here because the sign-in page lives on, hidden, in the stack and would
// otherwise keep it for the whole session.
void ShellWindow::showHome(const QString& userName) {
    greeting_->setText(QStringLiteral("Signed in as %1").arg(userName));
    password_->clear();
    loginStatus_->clear();
    pages_->setCurrentWidget(homePage_);
    command_->setFocus();
}

bool ShellWindow::isHomeShown() const { return pages_->currentWidget() == homePage_; }

// Clears the status line as its last step, so a caller that wants a message must call
// setListStatus afterwards. Numbers shown start at 1 while rows start at 0: the entry "1. News" is
// row 0. The entry text is inserted last, so a percent sign followed by a digit inside it is not
// taken for a placeholder.
void ShellWindow::setList(const QString& title, const QStringList& entries, bool canGoBack) {
    listTitle_->setText(title);
    list_->clear();
    for (int i = 0; i < entries.size(); ++i)
        list_->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(entries.at(i)));
    back_->setVisible(canGoBack);
    listStatus_->clear();
}

void ShellWindow::setListStatus(const QString& text) { listStatus_->setText(text); }

QString ShellWindow::listStatus() const { return listStatus_->text(); }

QString ShellWindow::listTitle() const { return listTitle_->text(); }

// Gives the entries as displayed, with their numbers: "1. News", not "News".
QStringList ShellWindow::listEntries() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out.append(list_->item(i)->text());
    return out;
}

void ShellWindow::setQuestion(const QString& text, bool shown) {
    question_->setText(text);
    question_->setVisible(shown);
}

// Asks for the label's own hidden flag, not isVisible, which would also be false while the window
// is not shown or the sign-in page is in front.
bool ShellWindow::isQuestionShown() const { return !question_->isHidden(); }

QStringList ShellWindow::transcriptLines() const {
    QStringList out;
    for (int i = 0; i < transcript_->count(); ++i) out.append(transcript_->item(i)->text());
    return out;
}

// The signal goes out before the base class handles the event, so listeners run while the window
// and its contents still exist.
void ShellWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

}  // namespace tavrel
