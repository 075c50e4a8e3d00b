#pragma once
#include <QString>
#include <memory>

#include "data/net/EngineModel.h"
#include "data/net/RequestUrl.h"
#include "data/records/TavrelIndexedDictionary.h"
#include "data/records/TavrelItem.h"

namespace tavrel {

class HttpClient;
class TavrelEngine;

// Told after every new comment list.
class CommentsModelEventListener {
public:
    virtual ~CommentsModelEventListener() = default;
    virtual void dataChanged() = 0;
};

// The comments of one item: lists, adds and deletes them; every reply is the
// server's new list. Reports to one listener instead of notifications. All
// its requests go over HTTPS.
class CommentsModel : public EngineModel {
public:
    explicit CommentsModel(HttpClient* client = nullptr);
    ~CommentsModel() override;
    CommentsModel(const CommentsModel&) = delete;
    CommentsModel& operator=(const CommentsModel&) = delete;

    void getCommentList();
    // The position is not used: replies are not threaded.
    void addComment(const QString& text, int replyToCommentAtIndex);
    // Nothing is sent for a position that holds no comment.
    void deleteCommentAtIndex(int index);

    // "identifier,<value>," and, for a sub-item, "sub_identifier,<value>,";
    // empty when the parent item has no identifier.
    QString itemInfo() const;

    // EngineModel.
    void setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary> items) override;
    void setTotalItems(int total) override { (void)total; }
    bool getConnectionType() const override { return true; }
    QString itemIdentifierId() const override { return parentItem_ ? parentItem_->identifier() : QString(); }

    CommentsModelEventListener* eventListener() const { return eventListener_; }
    void setEventListener(CommentsModelEventListener* listener) { eventListener_ = listener; }
    TavrelItemPtr parentItem() const { return parentItem_; }
    void setParentItem(TavrelItemPtr item) { parentItem_ = std::move(item); }
    TavrelEngine* engine() const { return engine_.get(); }
    std::shared_ptr<TavrelIndexedDictionary> tavrelItems() const { return tavrelItems_; }
    void setTavrelItems(std::shared_ptr<TavrelIndexedDictionary> items) { tavrelItems_ = std::move(items); }
    const QString& queryPath() const { return queryPath_; }
    void setQueryPath(const QString& path) { queryPath_ = path; }
    const QString& parentSelectionPath() const { return parentSelectionPath_; }
    void setParentSelectionPath(const QString& path) { parentSelectionPath_ = path; }

private:
    QString detailsPath() const;
    void send(const QString& path, const QString& action);

    CommentsModelEventListener* eventListener_ = nullptr;
    TavrelItemPtr parentItem_;
    std::unique_ptr<TavrelEngine> engine_;
    std::shared_ptr<TavrelIndexedDictionary> tavrelItems_;
    QString queryPath_;
    QString parentSelectionPath_;
};

}  // namespace tavrel
