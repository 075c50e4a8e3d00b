/*
 * Builds the spoken help for the commands of the current view. Up to three optional command sets
 * are held beside the view's name; createCommandsAsSpokenSentences() puts the name first and then
 * runs each present set through createSpokenSentences(), which adds the prompts, numbers and
 * hints. All sentences made here are markers, so the speaking engine reports them as items.
 */
#include "brain/voice/ViewCommandActionContainer.h"

#include "brain/voice/VoiceValues.h"

namespace tavrel {

const QString ViewCommandActionContainer::kMoreOptionsHint = QStringLiteral("for any more options say: more options");

void ViewCommandActionContainer::resetContainer() {
    currentViewCustomCommand.reset();
    currentViewCommand.reset();
    currentViewAcousticCommands.reset();
    // Set to a null string, not just an empty one, because createIntroduction() tests for null; an
    // empty name would still give an introduction.
    currentView = QString();
}

int ViewCommandActionContainer::getCommandsCounts() const {
    int count = 0;
    for (const auto* set : {&currentViewCustomCommand, &currentViewCommand, &currentViewAcousticCommands})
        if (set->has_value()) count += voicePhraseList((*set)->value(QStringLiteral("commands"))).size();
    return count;
}

SpokenSentencePtr ViewCommandActionContainer::createIntroduction() const {
    if (currentView.isNull()) return nullptr;
    return makeSentence(currentView, 0, SpokenSentence::MarkerSentence);
}

SpokenSentenceList ViewCommandActionContainer::createCommandsAsSpokenSentences() const {
    SpokenSentenceList out;
    if (auto intro = createIntroduction()) out.append(intro);
    // Acoustic commands come first and custom ones last. Each set has its own prompt, and its
    // numbering starts again at 1.
    for (const auto* set : {&currentViewAcousticCommands, &currentViewCommand, &currentViewCustomCommand}) {
        if (!set->has_value()) continue;
        const CommandSet& s = **set;
        out.append(createSpokenSentences(voicePhraseList(s.value(QStringLiteral("commands"))),
                                         voiceBoolValue(s.value(QStringLiteral("indexed"))),
                                         s.value(QStringLiteral("resultType")).toString()));
    }
    return out;
}

SpokenSentenceList ViewCommandActionContainer::createSpokenSentences(const QStringList& phrases, bool indexed,
                                                                     const QString& resultType) const {
    SpokenSentenceList out;
    // With no isNewUser callback the user counts as experienced and hears no hint.
    const bool isNew = isNewUser ? isNewUser() : false;
    const QString& hint = kMoreOptionsHint;
    QString prefix = resultType == QLatin1String("selection") ? QStringLiteral("you can say select, then") : QString();
    const int n = phrases.size();
    int i = 0;
    for (const QString& entry : phrases) {
        // A null entry stands for items without a phrase of their own: one prompt covers the whole
        // list and the loop ends. Five such entries with resultType "selection" give "you can say
        // select, then say: the number from 1-5".
        if (entry.isNull()) {
            QString text;
            if (n == 1)
                text = QStringLiteral("you have only one item, %1 say: one.").arg(prefix);
            else if (n == 2)
                text = QStringLiteral("%1 say: one or, two.").arg(prefix);
            else
                text = QStringLiteral("%1 say: the number from 1-%2").arg(prefix, QString::number(n));
            if (isNew) text += QStringLiteral(". %1.").arg(hint);
            out.append(makeSentence(text, 0, SpokenSentence::MarkerSentence));
            break;
        }
        if (i == 0) {
            // In a long list a new user hears the hint before the entries; with four or fewer it
            // follows the last one.
            if (isNew && n > 4) prefix = QStringLiteral("%1, or ").arg(hint) + prefix;
            out.append(makeSentence(QStringLiteral("%1 say:").arg(prefix), 0, SpokenSentence::MarkerSentence));
        }
        // The spoken number starts at 1 while the sentence index starts at 0: an indexed second
        // entry "go" is read as "2 ,or, go" with index 1.
        const QString number = indexed ? QStringLiteral("%1 ,or, ").arg(i + 1) : QString();
        out.append(makeSentence(number + entry, i, SpokenSentence::MarkerSentence));
        ++i;
        // i has already moved on, so with three entries the hint comes after the third and carries
        // index 3, one past the last command.
        if (isNew && n <= 4 && i >= n)
            out.append(makeSentence(QStringLiteral(". %1.").arg(hint), i, SpokenSentence::MarkerSentence));
    }
    return out;
}

}  // namespace tavrel
