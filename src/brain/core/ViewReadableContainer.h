#pragma once
#include <QList>
#include <QString>
#include <memory>

namespace tavrel {

class TalkingObjectProtocol;

// The active view's readable material, kept by the voice interaction
// controller. The content is shared, and setting the very same list again
// is not a change (reading keeps its place); a different list restarts it.
// Item is what the controller keeps per sentence (text, or its own sentence
// record).
template <typename Item>
class ViewReadableContainerT {
public:
    using Content = QList<Item>;
    static constexpr int kNoIndex = -1000;

    QString getCurrentHeader() const { return currentHeader_; }
    void setCurrentHeader(const QString& header) { currentHeader_ = header; }

    std::shared_ptr<Content> getCurrentContent() const { return currentContent_; }
    void setCurrentContent(std::shared_ptr<Content> content) {
        if (content == currentContent_) return;
        currentContent_ = std::move(content);
        indexToStart_ = kNoIndex;
    }

    TalkingObjectProtocol* getSpeechListener() const { return speechListener_; }
    void setSpeechListener(TalkingObjectProtocol* listener) { speechListener_ = listener; }

    bool getHeaderHasBeenRead() const { return headerHasBeenRead_; }
    void setHeaderHasBeenRead(bool v) { headerHasBeenRead_ = v; }

    int getIndexToStart() const { return indexToStart_; }
    void setIndexToStart(int v) { indexToStart_ = v; }

private:
    QString currentHeader_;
    std::shared_ptr<Content> currentContent_;
    TalkingObjectProtocol* speechListener_ = nullptr;  // not owned
    bool headerHasBeenRead_ = false;
    int indexToStart_ = 0;
};

using ViewReadableContainer = ViewReadableContainerT<QString>;

}  // namespace tavrel
