#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tavrel {

// The assistant's one window, phone-sized: the sign-in panel, or (once
// signed in) the skills and their lists, the transcript of the
// conversation, the question panel and a line to type commands into.
// It only shows things and reports what the user does; the application
// delegate decides.
class ShellWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 640;

    explicit ShellWindow(QWidget* parent = nullptr);

    // Sign-in panel.
    void showLogin(const QString& userName, const QString& password, bool remember);
    void setLoginStatus(const QString& text);
    void setLoginEnabled(bool enabled);
    bool isLoginShown() const;

    // Signed-in page.
    void showHome(const QString& userName);
    bool isHomeShown() const;
    // The list area: a title and its entries; `canGoBack` shows the Back button.
    void setList(const QString& title, const QStringList& entries, bool canGoBack);
    void setListStatus(const QString& text);
    QString listStatus() const;
    QString listTitle() const;
    QStringList listEntries() const;

    // The question panel (tag 111's place): a line above the transcript.
    void setQuestion(const QString& text, bool shown);
    bool isQuestionShown() const;

    QStringList transcriptLines() const;

    // For tests and the self-test: the controls by role.
    QLineEdit* userNameField() const { return userName_; }
    QLineEdit* passwordField() const { return password_; }
    QCheckBox* rememberBox() const { return remember_; }
    QPushButton* signInButton() const { return signIn_; }
    QPushButton* logoutButton() const { return logout_; }
    QPushButton* askButton() const { return ask_; }
    QPushButton* feedbackButton() const { return feedback_; }
    QPushButton* backButton() const { return back_; }
    QListWidget* listWidget() const { return list_; }
    QLineEdit* commandField() const { return command_; }

signals:
    void signInRequested(const QString& userName, const QString& password, bool remember);
    void logoutRequested();
    // The typed question and feedback prompts.
    void askRequested();
    void feedbackRequested();
    void entryChosen(int row);
    void backRequested();
    void commandTyped(const QString& text);
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLogin();
    void buildHome();
    void submitSignIn();
    void submitCommand();

    QStackedWidget* pages_ = nullptr;
    QWidget* loginPage_ = nullptr;
    QWidget* homePage_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QLabel* loginStatus_ = nullptr;
    QLabel* greeting_ = nullptr;
    QPushButton* logout_ = nullptr;
    QPushButton* ask_ = nullptr;
    QPushButton* feedback_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QPushButton* back_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* listStatus_ = nullptr;
    QLabel* question_ = nullptr;
    QListWidget* transcript_ = nullptr;
    QLineEdit* command_ = nullptr;
    QPushButton* say_ = nullptr;
};

}  // namespace tavrel
