#pragma once
#include "brain/voice/SpokenSentence.h"

#include <QVariantMap>
#include <functional>
#include <optional>

namespace tavrel {

// A command set of the active view: "commands" (phrases; a null entry stands
// for choosing an item by its number), "commandKeys" (action keys parallel to
// "commands"), "indexed" (whether each phrase may also be said by its number)
// and "resultType" ("selection" for choosing among items).
using CommandSet = QVariantMap;

// The active view's three command sets, and the spoken list of options the
// assistant reads when the user asks for them.
class ViewCommandActionContainer {
public:
    ViewCommandActionContainer() = default;

    std::optional<CommandSet> currentViewCustomCommand;     // command set type 1
    std::optional<CommandSet> currentViewCommand;           // command set type 2
    std::optional<CommandSet> currentViewAcousticCommands;  // command set type 0
    QString currentView;                                    // the sentence that names the current view; null for none
    bool introduced = false;

    // Answers whether the signed-in user is new; unset means not new.
    std::function<bool()> isNewUser;

    void setCurrentView(const QString& sentence) { currentView = sentence; }
    void setIntroduced(bool value) { introduced = value; }

    void resetContainer();
    int getCommandsCounts() const;
    SpokenSentencePtr createIntroduction() const;
    SpokenSentenceList createCommandsAsSpokenSentences() const;
    SpokenSentenceList createSpokenSentences(const QStringList& phrases, bool indexed, const QString& resultType) const;

    static const QString kMoreOptionsHint;
};

}  // namespace tavrel
