#pragma once
#include "brain/personality/EmotionEngine.h"
#include "data/db/TavrelDatabaseManager.h"

namespace tavrel {

// The emotion-state rows of the local database.
class DatabaseEmotionStateStore : public EmotionStateStore {
public:
    void saveEmotionStateForType(int state, const QVariantMap& values, const QString& userId) override {
        manager_.saveEmotionStateForType(state, values, userId);
    }
    QVariantMap getEmotionStateForType(int state, const QString& userId) override {
        return manager_.getEmotionStateForType(state, userId);
    }

private:
    TavrelDatabaseManager manager_;  // places or migrates the file when made
};

}  // namespace tavrel
