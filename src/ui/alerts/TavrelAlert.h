#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace tavrel {

// The assistant's alert box: a small modal window over the application's
// window with a title, a message and buttons (the cancel button first,
// index 0, then the others in order). Its message may carry sentence
// markup: tags and word slots are filled and the synthesiser's markup is
// removed before it is shown. While it is up the microphone is held off.
// The version alerts (types 2, 3 and 4) act on their own when dismissed and
// delete themselves.
class TavrelAlert : public QWidget {
    Q_OBJECT
public:
    enum Type { Plain = 0, ServerIncompatible = 2, NewVersion = 3, NewPatch = 4 };

    TavrelAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                const QStringList& otherButtonTitles);
    ~TavrelAlert() override;

    // A version alert of type 2, 3 or 4; null for any other type.
    static TavrelAlert* versionAlert(int type);
    // Whether a version alert of type 3 or 4 has been shown (process-wide).
    static bool versionAlertShown();
    static void setVersionAlertShown(bool shown);

    // The window alerts centre on and the dashboard they go back to; the
    // application installs both.
    static void setHostWindow(QWidget* window);
    static QWidget* hostWindow();
    static void setShowDashboard(std::function<void()> showDashboard);

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated = false);

    int tavrelAlertType() const { return type_; }
    void setTavrelAlertType(int type) { type_ = type; }
    bool speakable() const { return speakable_; }
    void setSpeakable(bool speakable) { speakable_ = speakable; }
    QString originalMessage() const { return originalMessage_; }
    QString title() const;
    QString message() const;
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    int numberOfButtons() const { return int(buttons_.size()); }
    QPushButton* buttonAt(int index) const { return buttons_.value(index); }
    int tag() const { return tag_; }
    void setTag(int tag);

    // A widget shown in place of the message (a text view), `height` high.
    void setAccessory(QWidget* accessory, int height);
    QWidget* accessory() const { return accessory_; }

    // Told as the alert leaves the screen and once it has gone.
    std::function<void(int index)> willDismiss;
    std::function<void(int index)> didDismiss;

signals:
    void dismissed(int index);

private:
    void relayout();

    int type_ = Plain;
    bool speakable_ = true;
    bool hasCancel_ = false;
    bool held_ = false;
    bool gone_ = false;
    int tag_ = 0;
    QString originalMessage_;
    // What the alert says, whole; the labels may show it with break points
    // and the buttons shortened.
    QString titleText_;
    QString messageText_;
    QStringList buttonTitles_;
    QWidget* box_;
    QLabel* title_;
    // The message scrolls when the box would not fit the window with it.
    QScrollArea* messageArea_;
    QLabel* message_;
    QPointer<QWidget> accessory_;
    int accessoryHeight_ = 0;
    QList<QPushButton*> buttons_;
};

}  // namespace tavrel
