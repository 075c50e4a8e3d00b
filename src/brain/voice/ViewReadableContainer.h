#pragma once
#include "brain/voice/SpokenSentence.h"
#include "brain/voice/TalkingObjectProtocol.h"

#include <optional>

namespace tavrel {

// The active view's readable material, kept by the voice controller.
class ViewReadableContainer {
public:
    QString currentHeader;  // null for none
    TalkingObjectProtocol* speechListener = nullptr;  // not owned
    bool headerHasBeenRead = false;
    int indexToStart = -1000;  // content position to resume from; -1000 means none

    const std::optional<SpokenSentenceList>& currentContent() const { return content_; }
    // A different content forgets where reading stopped.
    void setCurrentContent(const std::optional<SpokenSentenceList>& content) {
        const bool same = content.has_value() == content_.has_value() &&
                          (!content || (content->constData() == content_->constData() && content->size() == content_->size()));
        if (same) return;
        content_ = content;
        indexToStart = -1000;
    }

private:
    std::optional<SpokenSentenceList> content_;
};

}  // namespace tavrel
