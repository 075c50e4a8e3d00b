#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tavrel {

class TalkingObjectProtocol;

// What the brain needs of an item action bound to a spoken command
// (the view converts its own toolbar action record into this).
struct ViewToolbarAction {
    QString action;            // the action name: "share", "delete", or a custom key
    QString label;             // text shown and spoken
    int needConfirmation = 0;  // non-zero: ask yes or no before running
    int inputType = 0;         // 0 no input, 1 simple text, 2 e-mail address
    QString inputDescription;  // the prompt for the input; null when none
};

// The kinds of view the coordinator treats specially when it picks a
// header and decides whether to read content.
enum class BrainViewKind {
    Other,
    HeaderBodyPager,
    HeaderBodyItemsPager,
    CommentView,
    HelpView,
    TutorialView,
    LoginPanel,              // TavrelLoginUIImageView
    GroupedListWithAddCell,
    FullGrid,
    SpacedGrid,              // a grid that is not a full grid
    LoadMoreList,            // four-view list with load-more, and the two-view list derived from it
};

// The view side of the coordinator. Every protocol operation is optional:
// its default body means "not implemented". Operations without a result
// return true when implemented; operations with a result return nullopt
// when not implemented (a null QString / null pointer inside means nil).
class BrainViewProtocol {
public:
    virtual ~BrainViewProtocol() = default;

    // Command sets (dictionaries with "commands", "commandKeys", "indexed", "resultType").
    virtual bool getViewAcousticCommands(QVariantMap& /*commands*/) { return false; }
    virtual bool getViewCommand(QVariantMap& /*commands*/) { return false; }
    virtual bool getViewCustomCommand(QVariantMap& /*commands*/) { return false; }

    // Readable content; an empty list stands for nil.
    virtual std::optional<QStringList> getCurrentReadableContent() { return std::nullopt; }
    // A null QString inside stands for nil.
    virtual std::optional<QString> getCurrentContentDescription() { return std::nullopt; }

    virtual bool respondToVoiceCommand(const QString& /*command*/, int /*index*/) { return false; }
    // A null pointer inside means no action is bound to the key.
    virtual std::optional<std::shared_ptr<const ViewToolbarAction>> getToolbarActionAssignedToCommand(
        const QString& /*key*/) {
        return std::nullopt;
    }
    virtual bool executeShareActionOnSelectedItem() { return false; }
    virtual bool executeDeleteActionOnSelectedItem() { return false; }
    // data: the text typed into the confirmation dialog, null when none.
    virtual bool executeCustomActionOnSelectedItem(const QString& /*actionKey*/, const QString& /*data*/) {
        return false;
    }
    virtual bool buildContextCommands() { return false; }
    virtual bool buildCurrentSpeakableContext() { return false; }

    // Not protocol operations: what the coordinator asks of every view.
    virtual bool hasSuperview() const = 0;
    virtual BrainViewKind brainViewKind() const { return BrainViewKind::Other; }
    // The view's reading-progress side when it has one.
    virtual TalkingObjectProtocol* asTalkingObject() { return nullptr; }
};

}  // namespace tavrel
