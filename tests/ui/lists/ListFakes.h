/*
 * Fakes the two partners of a list, its screen controller and the voice controller, so that a test
 * can read from string journals what a list asked for. ListController serves items from a public
 * QList and records requests in its own journal, while RecordingBrain installs a fake voice
 * controller that writes to a second journal. TavrelBrain is reached through static calls, so its
 * state is shared by whatever runs at the time. A RecordingBrain therefore has to be constructed
 * before the view under test and destroyed after it.
 */
#pragma once
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/Xml.h"
#include "ui/screens/TavrelBaseView.h"

namespace tavrel::test {

// A screen controller over a plain list that records what a list asks of it.
class ListController : public TavrelViewControllerDelegate {
public:
    QList<TavrelItemPtr> items;
    int total = -1;  // -1: the number of items
    QStringList journal;
    QString query;
    bool deleteEnabled = true;
    bool reset = false;
    // Runs inside loadMore() after the journal entry, so a test can append the next page there.
    // Left empty, the request is only recorded.
    std::function<void()> onLoadMore;

    // A null title leaves "name" unset, while an empty one is stored as an empty value; both make
    // an untitled row, by different routes.
    static TavrelItemPtr item(int id, const QString& title, int flags = 0) {
        auto i = std::make_shared<TavrelItem>();
        i->setItemID(QString::number(id));
        if (!title.isNull()) i->setValue(QStringLiteral("name"), title);
        i->setFlags(flags);
        return i;
    }
    // Appends, so a second call extends the list: fill(20) and then fill(20, 21) gives ids 1 to
    // 40.
    void fill(int count, int firstId = 1) {
        for (int i = 0; i < count; ++i)
            items.append(item(firstId + i, QStringLiteral("Item %1").arg(firstId + i)));
    }

    TavrelItemPtr tavrelItemForIndex(int index) override { return items.value(index); }
    void fetchFullTavrelItemForIndex(int) override {}
    AttributePtr attributeStructureForID(const QString&) override { return nullptr; }
    int numberOfItemsToShow() override { return int(items.size()); }
    int numberOfEnabledItemsToShow() override { return int(items.size()); }
    // A "reg:" value is matched as a pattern over the whole text, any other value as a
    // case-sensitive prefix: "a" finds "anna" but not "Anna".
    std::shared_ptr<TavrelIndexedDictionary> itemsToShowIndexedBy(const QString& attribute,
                                                                  const QString& value) override {
        journal << QStringLiteral("indexedBy(%1,%2)").arg(attribute, value);
        auto out = std::make_shared<TavrelIndexedDictionary>();
        const bool regex = value.startsWith(QLatin1String("reg:"));
        const QRegularExpression re(QRegularExpression::anchoredPattern(value.mid(4)));
        for (const auto& i : items) {
            const QString v = i->valueText(attribute);
            if (regex ? re.match(v).hasMatch() : v.startsWith(value)) out->addObject(i);
        }
        return out;
    }
    int totalTavrelItems() override { return total < 0 ? int(items.size()) : total; }
    TavrelItemPtr parentItem() override { return nullptr; }
    void loadData() override { journal << QStringLiteral("loadData"); }
    void loadMore() override {
        journal << QStringLiteral("loadMore");
        if (onLoadMore) onLoadMore();
    }
    void refresh() override {}
    void resetModel() override { journal << QStringLiteral("resetModel"); }
    bool isModelHasBeenReset() override { return reset; }
    QString getSearchQuery() override { return query; }
    void setSearchQuery(const QString& q) override { journal << QStringLiteral("setSearchQuery(%1)").arg(fakes::orNil(q)); }
    void didSearch(const QString& q) override { journal << QStringLiteral("didSearch(%1)").arg(q); }
    void selectItem(const TavrelItemPtr& item) override {
        journal << QStringLiteral("selectItem(%1)").arg(item ? item->itemID() : QStringLiteral("nil"));
    }
    void selectItemAtIndex(int index) override { journal << QStringLiteral("select(%1)").arg(index); }
    void addItemAtLastIndex() override { journal << QStringLiteral("addItem"); }
    void shareItemAtIndex(int) override {}
    void deleteItemAtIndex(int index) override { journal << QStringLiteral("delete(%1)").arg(index); }
    void executeCustomAction(const QString&, int, const QString&) override {}
    bool isDeleteEnabled() override { return deleteEnabled; }
    bool isHelpEnabled() override { return false; }
    QString getContentDescription() override { return QStringLiteral("item"); }
    void updateTitle() override {}
    void showHelp() override {}
    void showCommentViewOnItemAtIndex(int) override {}
};

// The coordinator with a recording voice controller, fresh for each test.
struct RecordingBrain {
    std::shared_ptr<fakes::Journal> journal = std::make_shared<fakes::Journal>();
    fakes::FakeVoiceController* vic = nullptr;
    RecordingBrain() {
        BrainServices services;
        // The caller of the factory owns the controller; vic only points at it and must not be
        // used once the brain drops it.
        services.makeVoiceInteractionController = [this] {
            auto v = std::make_unique<fakes::FakeVoiceController>(journal);
            vic = v.get();
            return v;
        };
        TavrelBrain::reset();
        TavrelBrain::setServices(services);
        TavrelBrain::getVIC();
    }
    // The factory captures this object, so it is replaced first; otherwise a later request for a
    // voice controller would call into a destroyed RecordingBrain.
    ~RecordingBrain() {
        TavrelBrain::setServices({});
        TavrelBrain::reset();
    }
};

}  // namespace tavrel::test
