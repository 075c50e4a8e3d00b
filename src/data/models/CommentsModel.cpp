/*
 * Listing, adding and deleting comments all become one kind of engine request: a path built from
 * the query path and the parent item, plus an item_info string that names the item and the action.
 * This model goes along with each request as the receiver, and setTavrelItemsEx stores the list it
 * is given before it tells the listener. The parent item, query path and selection path are read
 * at the moment of sending, so they have to be set before a request is made.
 */
#include "data/models/CommentsModel.h"

#include "data/net/TavrelEngine.h"

namespace tavrel {

CommentsModel::CommentsModel(HttpClient* client) : engine_(std::make_unique<TavrelEngine>(client)) {}

// The engine works with a plain pointer to this model, so requests are ended and the pointer is
// cleared while the members still exist.
CommentsModel::~CommentsModel() {
    engine_->terminatePendingRequests();
    engine_->setTavrelModel(nullptr);
}

QString CommentsModel::itemInfo() const {
    if (!parentItem_ || parentItem_->identifier().isEmpty()) return {};
    QString info;
    const AttributeValues& values = parentItem_->attributesValues();
    const auto own = values.constFind(parentItem_->identifier());
    if (own != values.cend() && !own->isList() && !own->text().isNull())
        info += QStringLiteral("%1,%2,").arg(QStringLiteral("identifier"), own->text());
    // A selection path "a/2/b" means attribute b of the item at position 2 in the parent's list a.
    // A path with more or fewer parts adds no sub-identifier, and neither does a position that is
    // not a number or is out of range.
    const QStringList parts = parentSelectionPath_.split(QLatin1Char('/'));
    if (!parentSelectionPath_.isNull() && parts.size() == 3) {
        const TavrelItemListPtr list = parentItem_->valueList(parts[0]);
        bool ok = false;
        const int position = parts[1].toInt(&ok);
        if (list && ok && position >= 0 && position < list->size()) {
            if (const TavrelItemPtr sub = list->at(position)) {
                const auto subValue = sub->attributesValues().constFind(parts[2]);
                if (subValue != sub->attributesValues().cend() && !subValue->isList() && !subValue->text().isNull())
                    info += QStringLiteral("%1,%2,").arg(QStringLiteral("sub_identifier"), subValue->text());
            }
        }
    }
    return info;
}

QString CommentsModel::detailsPath() const {
    return queryPath_ + requesturl::joinPath({parentItem_ ? parentItem_->itemID() : QString(), QStringLiteral("details")});
}

void CommentsModel::send(const QString& path, const QString& action) {
    engine_->getTavrelItemsByQueryPath(path, {{QStringLiteral("item_info"), itemInfo() + action}}, this, false);
}

void CommentsModel::getCommentList() { send(detailsPath(), QStringLiteral("action,view_comments,")); }

void CommentsModel::addComment(const QString& text, int replyToCommentAtIndex) {
    (void)replyToCommentAtIndex;
    send(detailsPath(), QStringLiteral("action,add_comments,message,(%1),").arg(text));
}

// The index counts in the list stored last, so a position taken from an older list can name
// another comment.
void CommentsModel::deleteCommentAtIndex(int index) {
    if (!tavrelItems_ || index < 0 || index >= tavrelItems_->count()) return;
    const TavrelItemPtr comment = tavrelItems_->objectAtIndex(index);
    if (!comment) return;
    send(detailsPath() + requesturl::joinPath({comment->valueText(QStringLiteral("comment_id"))}),
         QStringLiteral("action,delete_comments,"));
}

void CommentsModel::setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary> items) {
    tavrelItems_ = std::move(items);
    if (eventListener_) eventListener_->dataChanged();
}

}  // namespace tavrel
