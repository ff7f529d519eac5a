/*
 * Checks that HistoryList keeps its search index and its look-up of duplicates right through each
 * kind of change. Each case gets the same six entries with both indexes already built, applies one
 * change, and is then compared with a second list that receives the resulting entries through
 * assign and so builds its indexes anew. The second list serves as the expected answer, so a new
 * case needs just a name and a change, plus checks of its own where the resulting list matters.
 */
#include "MakeItem.h"

#include "search/SearchKey.h"
#include "store/HistoryList.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

struct ListCase {
    const char* name;
    // Runs once on the prepared list and may hold expectations about the list itself; the
    // comparison of the indexes follows for every case.
    std::function<void(HistoryList&)> change;
};

// GoogleTest puts this into the test's name, so the names must be unique and free of spaces and
// punctuation.
std::string caseName(const ::testing::TestParamInfo<ListCase>& info)
{
    return info.param.name;
}

// Places shift once something is removed, so they are turned into ids while the list is still
// unchanged.
QSet<QUuid> idsAt(const HistoryList& list, std::initializer_list<qsizetype> places)
{
    QSet<QUuid> ids;
    for (qsizetype place : places)
        ids.insert(list.at(place).id);
    return ids;
}

// Six entries of every kind, one pinned; the image stands at place 1, the files at place 3.
QList<ClipItem> startingEntries()
{
    // Dates fall from 60 to 10, newest first, in steps of ten that leave room to merge an entry in
    // between.
    QList<ClipItem> items {
        makeItem(ClipItem::Kind::text, QStringLiteral("회의록 초안"), 60),
        makeItem(ClipItem::Kind::image, QStringLiteral("이미지 30×20"), 50),
        makeItem(ClipItem::Kind::text, QStringLiteral("report draft"), 40),
        makeItem(ClipItem::Kind::files, QStringLiteral("/home/user/지도.pdf"), 30),
        makeItem(ClipItem::Kind::text, QStringLiteral("caf\u00e9"), 20),
        makeItem(ClipItem::Kind::text, QStringLiteral("장보기 목록"), 10),
    };
    items[1].imageHash = QString(64, QLatin1Char('a'));
    items[3].filePaths = { QStringLiteral("/home/user/지도.pdf") };
    items[4].pinned = true;
    return items;
}

class HistoryListTest : public ::testing::TestWithParam<ListCase> { };

// Every change of the list leaves both indexes as a fresh build over the new list would be: a key
// left at the wrong place makes a search show one entry for another's text, and a text missing
// from the duplicate look-up records a second copy of an entry that is already there.
TEST_P(HistoryListTest, IndexesStayInStepWithTheList)
{
    HistoryList list;
    list.assign(startingEntries());
    // Kept so that entries the change removes are looked up as well; a leftover in the duplicate
    // look-up would still find them.
    const QList<ClipItem> before = list.items();
    // Both indexes are fully built before the change, so that a stale entry would show.
    for (qsizetype i = 0; i < list.size(); ++i)
        list.searchIndex().key(i);
    list.findCopy(before.first());

    GetParam().change(list);

    HistoryList fresh;
    fresh.assign(list.items());
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.searchIndex().key(i), fresh.searchIndex().key(i)) << "place " << i;
    // The queries reach entries by different ways: "ghldml" is what the keys for 회의 give on a
    // Latin layout, ㅈㅂㄱ are the initial consonants of 장보기, and "cafe" lacks the accent. "invoice"
    // and "새 메모" concern text that some changes add. Only agreement of the two lists is checked,
    // not that a query finds something.
    for (const QString& query : { QStringLiteral("ghldml"), QStringLiteral("report"), QStringLiteral("invoice"),
                                  QStringLiteral("ㅈㅂㄱ"), QStringLiteral("cafe"), QStringLiteral("새 메모") })
        EXPECT_EQ(list.searchIndex().search(query), fresh.searchIndex().search(query)) << query.toStdString();

    QList<ClipItem> probes = before + list.items();
    // The letter e followed by U+0301 is canonically equal to the single é of the starting entry.
    ClipItem decomposed = makeItem(ClipItem::Kind::text, QStringLiteral("cafe\u0301"), 0);
    probes.append(decomposed);
    for (const ClipItem& probe : std::as_const(probes)) {
        ClipItem copy = probe;
        // With a new id, a match has to come from the content.
        copy.id = QUuid::createUuid();
        EXPECT_EQ(list.findCopy(copy), fresh.findCopy(copy)) << probe.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    HistoryList, HistoryListTest,
    ::testing::Values(ListCase { "insert",
                                 [](HistoryList& list) {
                                     // An empty result means that no equal entry was there and the
                                     // new one went in.
                                     EXPECT_FALSE(list.prependUnlessPresent(
                                         makeItem(ClipItem::Kind::text, QStringLiteral("새 메모"), 70)));
                                 } },
                      ListCase { "insertACanonicallyEqualText",
                                 [](HistoryList& list) {
                                     // The result is the place of the equal entry, the precomposed
                                     // "café" at 4, and the list keeps its six entries.
                                     EXPECT_EQ(list.prependUnlessPresent(
                                                   makeItem(ClipItem::Kind::text, QStringLiteral("cafe\u0301"), 70)),
                                               4);
                                     EXPECT_EQ(list.size(), 6);
                                 } },
                      ListCase { "moveToTop",
                                 [](HistoryList& list) {
                                     // Date 70 is later than the newest, 60, so the moved entry
                                     // fits the order by date at the top.
                                     list.moveToTop(4, 70, QStringLiteral("org.example.Editor"));
                                     EXPECT_EQ(list.at(0).sourceApp, QStringLiteral("org.example.Editor"));
                                 } },
                      ListCase { "pin", [](HistoryList& list) { list.setPinned(2, true); } },
                      ListCase { "removeSeveral",
                                 [](HistoryList& list) {
                                     // Place 4 is the pinned entry: remove takes the ids it is
                                     // given and does not spare pinned ones.
                                     EXPECT_TRUE(list.remove(idsAt(list, { 0, 2, 4 })));
                                     EXPECT_EQ(list.size(), 3);
                                 } },
                      ListCase { "removeNothingThere",
                                 [](HistoryList& list) { EXPECT_FALSE(list.remove({ QUuid::createUuid() })); } },
                      ListCase { "changeTheImageText",
                                 [](HistoryList& list) { list.setImageText(1, QStringLiteral("Invoice 2024")); } },
                      ListCase { "clearUnpinned",
                                 [](HistoryList& list) {
                                     // The ids are collected first, because removing while walking
                                     // list.items() would change the list under the loop. The
                                     // pinned entry is the one left.
                                     QSet<QUuid> unpinned;
                                     for (const ClipItem& item : list.items())
                                         if (!item.pinned)
                                             unpinned.insert(item.id);
                                     list.remove(unpinned);
                                     EXPECT_EQ(list.size(), 1);
                                 } },
                      ListCase { "mergeOlderHistory",
                                 [](HistoryList& list) {
                                     // Date 45 belongs between 50 at place 1 and 40 at place 2, so
                                     // the merged entry takes place 2 and pushes the later ones
                                     // down. Date 5 is older than the whole list.
                                     list.merge({ makeItem(ClipItem::Kind::text, QStringLiteral("새 메모"), 45),
                                                  makeItem(ClipItem::Kind::text, QStringLiteral("옛 기록"), 5) });
                                     EXPECT_EQ(list.at(2).text, QStringLiteral("새 메모"));
                                 } }),
    caseName);

} // namespace
