/*
 * Lets pager tests run without a real model, voice or sound output. The controller serves items
 * from a plain list that the test fills and records what a pager asks of it in counters and index
 * lists, without acting on the request. The text measure makes page breaks depend on character
 * counts alone. The world struct connects the audio manager to a recording session and starts the
 * fake brain, whose journal tests read in slices to see what reached the voice side.
 */
#pragma once
// A recording screen controller and the fixtures the pager tests share.
#include <QList>
#include <QSet>

#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "ui/kit/Kit.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/TavrelBaseView.h"

namespace tavrel::test {

// `cells` characters make a text page, whatever the window.
class CellMeasure : public TextMeasure {
public:
    explicit CellMeasure(int cells) : cells_(cells) {}
    int fittingLength(const QString& text, int from, const QSizeF&, const QFont&) const override {
        // With 5 cells and a 12-character text, offsets 0, 5 and 10 give 5, 5 and 2. An offset
        // past the end gives 0 rather than a negative length.
        return std::max(0, std::min(cells_, int(text.size()) - from));
    }

private:
    int cells_;
};

class PagerController : public TavrelViewControllerDelegate {
public:
    QList<TavrelItemPtr> items;
    int total = -1;  // -1: as many as loaded
    bool lazyBody = false;
    int loadMores = 0;
    int titleUpdates = 0;
    QList<int> fetched;
    QList<int> selected;
    bool reset = false;

    static TavrelItemPtr item(int id, const QString& title, const QString& body) {
        auto i = std::make_shared<TavrelItem>();
        i->setItemID(QString::number(id));
        i->setValue(QStringLiteral("title"), title);
        // Null and empty differ here: a null body leaves "text" unset, as for an item not fetched
        // yet, while an empty one is stored as a value.
        if (!body.isNull()) i->setValue(QStringLiteral("text"), body);
        return i;
    }
    // Items "Item 1" ... with bodies of `body` (null: none yet).
    void fill(int count, const QString& body = QStringLiteral("Hi.")) {
        items.clear();
        for (int i = 0; i < count; ++i) items.append(item(i + 1, QStringLiteral("Item %1").arg(i + 1), body));
    }

    // An index outside the list yields a null item, not a failure.
    TavrelItemPtr tavrelItemForIndex(int index) override { return items.value(index); }
    // Only the index is noted; the item stays as it was, so a test that needs the body to arrive
    // must set it itself.
    void fetchFullTavrelItemForIndex(int index) override { fetched.append(index); }
    AttributePtr attributeStructureForID(const QString& id) override {
        auto a = std::make_shared<Attribute>();
        a->setAttributeID(id);
        a->setIsLazyFetched(lazyBody && (id == QLatin1String("text") || id == QLatin1String("tracks")));
        return a;
    }
    int numberOfItemsToShow() override { return int(items.size()); }
    int numberOfEnabledItemsToShow() override { return int(items.size()); }
    std::shared_ptr<TavrelIndexedDictionary> itemsToShowIndexedBy(const QString&, const QString&) override {
        return nullptr;
    }
    // Set total above the number of items to act as a list with more to load; loadMore only counts
    // and adds none.
    int totalTavrelItems() override { return total < 0 ? int(items.size()) : total; }
    TavrelItemPtr parentItem() override { return nullptr; }
    void loadData() override {}
    void loadMore() override { ++loadMores; }
    void refresh() override {}
    void resetModel() override {}
    bool isModelHasBeenReset() override { return reset; }
    QString getSearchQuery() override { return {}; }
    void setSearchQuery(const QString&) override {}
    void didSearch(const QString&) override {}
    void selectItem(const TavrelItemPtr&) override {}
    void selectItemAtIndex(int index) override { selected.append(index); }
    void addItemAtLastIndex() override {}
    void shareItemAtIndex(int) override {}
    void deleteItemAtIndex(int) override {}
    void executeCustomAction(const QString&, int, const QString&) override {}
    bool isDeleteEnabled() override { return true; }
    bool isHelpEnabled() override { return false; }
    QString getContentDescription() override { return QStringLiteral("story"); }
    void updateTitle() override { ++titleUpdates; }
    void showHelp() override {}
    void showCommentViewOnItemAtIndex(int) override {}
};

// The coordinator on fakes, no animations, and a sound layer that only records.
struct PagerWorld {
    PagerWorld() {
        kit::setAnimationScale(0);
        AudioManager::resetForTests();
        // Installed after the reset and before the brain starts, so the recorder is in place from
        // the start.
        AudioManager::setBackend(audio);
        brain.start();
    }
    ~PagerWorld() { AudioManager::resetForTests(); }
    QStringList sounds() const { return audio->sounds; }
    // What the coordinator passed on to the voice controller since the last look.
    QStringList take() {
        QStringList out;
        for (const QString& e : brain.journal->list())
            if (e.startsWith("vic.changeCurrentReadable") || e == "vic.readContent" || e == "vic.contextChanged" ||
                e.startsWith("vic.readUnInterrupted"))
                out << e.mid(4);
        // Clears the whole journal, including entries the filter passed over, so a second call
        // straight after returns an empty list.
        brain.journal->clear();
        return out;
    }
    std::shared_ptr<FakeAudioSession> audio = std::make_shared<FakeAudioSession>();
    fakes::FakeBrainWorld brain;
};

}  // namespace tavrel::test
