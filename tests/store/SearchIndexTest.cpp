#include "MakeItem.h"
#include "StoreFixture.h"

#include "search/SearchKey.h"
#include "store/SearchIndex.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>

namespace {

SearchKey freshKey(const ClipItem& item)
{
    SearchKey key = item.searchKey();
    key.compactInitials();
    return key;
}

// Every key the index holds is the key of the entry now at its place: a key left behind by a
// move or a removal would make a search show one entry for another's text.
void expectInStep(SearchIndex& index, const QList<ClipItem>& items)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (index.isBuilt(i)) {
            ASSERT_EQ(index.key(i), freshKey(items.at(i))) << "place " << i;
        }
    }
}

const QStringList texts { "회의록", "서울 지도", "report draft", "장보기 목록", "invoice 2024", "ㅎㅇ 안녕" };

// The index follows a long run of the changes the store makes to its list, with some keys built
// and some not at each step, and searches as a fresh scan of the list would.
TEST(SearchIndexTest, StaysInStepWithTheList)
{
    QList<ClipItem> items;
    SearchIndex index(items);
    QRandomGenerator random(20);
    for (int step = 0; step < 600; ++step) {
        const int op = random.bounded(items.size() < 3 ? 1 : 5);
        switch (op) {
        case 0: { // a new copy at the top
            items.prepend(makeItem(ClipItem::Kind::image, texts[random.bounded(texts.size())], step));
            index.inserted(0);
            break;
        }
        case 1: { // a re-copy or paste moves an entry to the top
            const qsizetype from = random.bounded(int(items.size()));
            items.move(from, 0);
            index.moved(from, 0);
            break;
        }
        case 2: { // a deletion or a sweep of several entries
            QSet<QUuid> ids;
            for (int n = random.bounded(1, 4); n > 0; --n)
                ids.insert(items.at(random.bounded(int(items.size()))).id);
            index.removing(ids);
            items.removeIf([&](const ClipItem& item) { return ids.contains(item.id); });
            break;
        }
        case 3: { // the text read in an image arrives
            const qsizetype at = random.bounded(int(items.size()));
            items[at].imageText = texts[random.bounded(texts.size())];
            index.changed(at);
            break;
        }
        case 4: // a search builds some keys
            index.search(texts[random.bounded(texts.size())].left(2));
            break;
        }
        ASSERT_NO_FATAL_FAILURE(expectInStep(index, items)) << "step " << step << ", change " << op;
    }

    QList<SearchKey> fresh;
    for (const ClipItem& item : std::as_const(items))
        fresh.append(freshKey(item));
    for (const QString& query : texts + QStringList { QStringLiteral("ghldml"), QStringLiteral("ㅈㄷ") }) {
        const HistorySearchResult scanned = searchHistory(fresh.size(), query,
                                                          [&](qsizetype i) -> const SearchKey& { return fresh.at(i); });
        EXPECT_EQ(index.search(query).indexes, scanned.indexes) << query.toStdString();
    }
}

// Keys of the background pass arrive after the list has moved on: each goes to where its entry
// is now, none to an entry that has gone, and none built from a text that has changed since.
TEST(SearchIndexTest, BackgroundKeysLandWhereTheirEntriesAreNow)
{
    QList<ClipItem> items;
    for (int i = 0; i < 50; ++i)
        items.append(makeItem(ClipItem::Kind::image, texts[i % texts.size()] + QString::number(i), 1000 - i));
    SearchIndex index(items);
    QObject owner;
    index.prepare(&owner);

    const QUuid gone = items.at(3).id;
    index.removing({ gone });
    items.removeAt(3);
    items.move(40, 0);
    index.moved(40, 0);
    items[10].imageText = QStringLiteral("나중에 읽은 글자");
    index.changed(10);
    items.prepend(makeItem(ClipItem::Kind::text, QStringLiteral("새 항목"), 2000));
    index.inserted(0);

    ASSERT_TRUE(testsupport::waitFor([&] { return index.builtCount() > 0; }));
    EXPECT_EQ(index.builtCount(), items.size() - 2); // not the new entry, not the changed one
    EXPECT_FALSE(index.isBuilt(0));
    EXPECT_FALSE(index.isBuilt(11));
    expectInStep(index, items);
}

// A search of a large history whose keys are not built yet builds them on the search threads,
// each into its own slot, and finds what a scan of fresh keys finds.
TEST(SearchIndexTest, LargeSearchBuildsEveryKeyWhereItBelongs)
{
    QList<ClipItem> items;
    for (int i = 0; i < 60'000; ++i)
        items.append(makeItem(ClipItem::Kind::text, texts[i % texts.size()] + QString::number(i), 1e6 - i));
    SearchIndex index(items);
    QList<SearchKey> fresh;
    for (const ClipItem& item : std::as_const(items))
        fresh.append(freshKey(item));
    for (const QString& query : { QStringLiteral("ghldml 7"), QStringLiteral("ㅈㄷ"), QStringLiteral("59999") }) {
        const HistorySearchResult scanned = searchHistory(fresh.size(), query,
                                                          [&](qsizetype i) -> const SearchKey& { return fresh.at(i); });
        EXPECT_EQ(index.search(query), scanned) << query.toStdString();
    }
    EXPECT_EQ(index.builtCount(), items.size());
    expectInStep(index, items);
}

// The owner goes before the keys come back: they are dropped, nothing touches the index.
TEST(SearchIndexTest, KeysForAGoneOwnerAreDropped)
{
    QList<ClipItem> items { makeItem(ClipItem::Kind::text, QStringLiteral("하나"), 1) };
    auto index = std::make_unique<SearchIndex>(items);
    auto owner = std::make_unique<QObject>();
    index->prepare(owner.get());
    owner.reset();
    index.reset();
    QThreadPool::globalInstance()->waitForDone();
    testsupport::spin(10);
    SUCCEED();
}

class StoreSearchTest : public StoreTest { };

// The panel searches the store's index between a change and its queued update: a re-copied entry
// is found at the top at once, and a deleted one is not found at all.
TEST_F(StoreSearchTest, SearchRightAfterAChangeFindsTheEntriesWhereTheyAre)
{
    open();
    copyText(QStringLiteral("회의록 초안"));
    copyText(QStringLiteral("장보기"));
    copyText(QStringLiteral("서울 지도"));
    SearchIndex& index = store->searchIndex();
    EXPECT_EQ(index.search(QStringLiteral("ghldml")).indexes, (QList<qsizetype> { 2 }));

    copyText(QStringLiteral("회의록 초안"));
    EXPECT_EQ(index.search(QStringLiteral("회의")).indexes, (QList<qsizetype> { 0 }));
    store->deleteItem(store->items().first().id);
    EXPECT_TRUE(index.search(QStringLiteral("회의")).indexes.isEmpty());
    EXPECT_EQ(index.search(QStringLiteral("지도")).indexes, (QList<qsizetype> { 0 }));
}

} // namespace
