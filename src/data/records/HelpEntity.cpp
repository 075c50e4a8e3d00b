/*
 * Stores the text of a help page and passes each changed text to the observers in ascending order
 * of their tokens.
 */
#include "data/records/HelpEntity.h"

#include <vector>

namespace tavrel {

void HelpEntity::setHelpText(const QString& text) {
    // QString compares null and empty as equal, so the extra test lets a change from null to empty
    // reach the observers.
    if (text == helpText_ && text.isNull() == helpText_.isNull()) return;
    helpText_ = text;
    // Tokens first: observers may add or remove observers while told.
    std::vector<Token> tokens;
    for (const auto& entry : observers_) tokens.push_back(entry.first);
    for (Token t : tokens) {
        auto it = observers_.find(t);
        if (it == observers_.end()) continue;
        // The copy keeps the callable alive while it runs, even if it erases its own map entry.
        Observer observer = it->second;
        observer(helpText_);
    }
}

HelpEntity::Token HelpEntity::addHelpTextObserver(Observer observer) {
    const Token t = nextToken_++;
    observers_.emplace(t, std::move(observer));
    return t;
}

}  // namespace tavrel
