#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace tavrel {

// A help page: its path and title, and the text fetched from the path later
// by the help screen, which observes the text for changes.
class HelpEntity {
public:
    using Observer = std::function<void(const QString& helpText)>;
    using Token = int;

    HelpEntity(const QString& path, const QString& title) : helpPath_(path), helpTitle_(title) {}
    virtual ~HelpEntity() = default;
    static std::shared_ptr<HelpEntity> initWithPath(const QString& path, const QString& title) {
        return std::make_shared<HelpEntity>(path, title);
    }

    const QString& helpPath() const { return helpPath_; }
    const QString& helpTitle() const { return helpTitle_; }
    const QString& helpText() const { return helpText_; }
    int helpID() const { return helpID_; }

    // Observers hear of every change of the text; an observer may remove
    // itself while being told.
    void setHelpText(const QString& text);
    void setHelpID(int id) { helpID_ = id; }
    Token addHelpTextObserver(Observer observer);
    void removeHelpTextObserver(Token token) { observers_.erase(token); }

private:
    QString helpPath_;
    QString helpTitle_;
    QString helpText_;
    int helpID_ = 0;
    std::map<Token, Observer> observers_;
    Token nextToken_ = 1;
};

// The help screen's link entry.
class LinkHelpEntity : public HelpEntity {
public:
    using HelpEntity::HelpEntity;
    static std::shared_ptr<LinkHelpEntity> initWithPath(const QString& path, const QString& title) {
        return std::make_shared<LinkHelpEntity>(path, title);
    }
};

using HelpEntityPtr = std::shared_ptr<HelpEntity>;

}  // namespace tavrel
