#pragma once
#include <QObject>
#include <QString>
#include <memory>

namespace tavrel {

// A help page: its path and title, and the text fetched from the path later
// by the help screen, which follows helpTextChanged.
class HelpEntity : public QObject {
    Q_OBJECT
public:
    HelpEntity(const QString& path, const QString& title) : helpPath_(path), helpTitle_(title) {}
    static std::shared_ptr<HelpEntity> initWithPath(const QString& path, const QString& title) {
        return std::make_shared<HelpEntity>(path, title);
    }

    const QString& helpPath() const { return helpPath_; }
    const QString& helpTitle() const { return helpTitle_; }
    const QString& helpText() const { return helpText_; }
    int helpID() const { return helpID_; }

    void setHelpText(const QString& text) {
        if (text == helpText_ && text.isNull() == helpText_.isNull()) return;
        helpText_ = text;
        emit helpTextChanged(helpText_);
    }
    void setHelpID(int id) { helpID_ = id; }

signals:
    void helpTextChanged(const QString& text);

private:
    QString helpPath_;
    QString helpTitle_;
    QString helpText_;
    int helpID_ = 0;
};

// The help screen's link entry.
class LinkHelpEntity : public HelpEntity {
    Q_OBJECT
public:
    using HelpEntity::HelpEntity;
    static std::shared_ptr<LinkHelpEntity> initWithPath(const QString& path, const QString& title) {
        return std::make_shared<LinkHelpEntity>(path, title);
    }
};

using HelpEntityPtr = std::shared_ptr<HelpEntity>;

}  // namespace tavrel
