// Capture on a real X server: a copy is in the history at once, and the clipboard survives the
// application that copied, but only with what the user copied last and the history kept.
#include "RecorderTest.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace capture;

namespace {

const QString textMime = QStringLiteral("text/plain");

class CaptureE2ETest : public RecorderTest {
protected:
    // Waits until the recorder has handled the clipboard's owner now (none included), so that
    // what it would do about it has happened before the test looks.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return recorder->handledOwner(); }, 30000))
            << "the recorder did not handle the clipboard's owner " << clipboardOwnerWindow() << ": it recorded "
            << (ownerRecord() ? ownerRecord()->window : 0) << " at " << (ownerRecord() ? ownerRecord()->stamp : 0)
            << ", count " << recorder->handledChangeCount().value_or(-1);
    }
    // Waits until the recorder has also asked the owner what tells its ownership from another.
    void lookedAtOwner()
    {
        ASSERT_TRUE(waitFor(
            [&] {
                const std::optional<OwnerRecord> record = ownerRecord();
                return recorder->handledOwner() && record && !record->fingerprint.isEmpty();
            },
            30000))
            << "the recorder did not look at the clipboard's owner " << clipboardOwnerWindow() << ": it recorded "
            << (ownerRecord() ? ownerRecord()->window : 0) << " with "
            << (ownerRecord() ? ownerRecord()->fingerprint.constData() : "") << ", count "
            << recorder->handledChangeCount().value_or(-1);
    }
};

// On X11 the text would vanish with the application that copied it; the history must give it
// back, and recognise that write as its own instead of recording it a second time.
TEST_P(CaptureE2ETest, CopyOutlivesItsOwner)
{
    ASSERT_TRUE(recorder->start());
    const QString text = QStringLiteral("창을 닫아도 남는 복사");
    Owner owner({ QStringLiteral("--data"), textMime + ':' + text, QStringLiteral("--exit-after-read") });
    ASSERT_TRUE(owner.waitOwned());
    ASSERT_TRUE(owner.waitFinished(30000)) << "nobody read the copy";

    EXPECT_TRUE(waitFor([&] { return clipboardText() == text.toUtf8(); }, 10000)) << "the clipboard died with its owner";
    settle();
    EXPECT_EQ(history(), QStringList { text });
    EXPECT_EQ(clipboardText(), text.toUtf8());

    // Putting it back is no use of the entry: its date, from which it expires, stays.
    const QString later = QStringLiteral("나중에 닫힌 창의 복사");
    auto keeper = copyText(later);
    ASSERT_TRUE(waitFor([&] { return history().contains(later); }, 10000));
    const std::optional<double> copied = History::date(recorder->databasePath(), later);
    // Until the clock has moved on, a use of the entry now could not be told from its copy.
    ASSERT_TRUE(waitFor([&] { return copied && QDateTime::currentMSecsSinceEpoch() / 1000.0 > *copied + 1; }, 10000));
    keeper.reset();
    EXPECT_TRUE(waitFor([&] { return clipboardText() == later.toUtf8(); }, 10000)) << "the clipboard died with its owner";
    settle();
    EXPECT_EQ(History::date(recorder->databasePath(), later), copied);
}

// Whatever went away without being recorded must not be replaced by an older entry: the user
// would paste something they did not copy last. Each case first records an older entry, then
// makes a copy that the history must not keep, whose owner then quits.
TEST_P(CaptureE2ETest, UnrecordedCopyIsNotReplacedByAnOlderEntry)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString text;
        bool mayBeRecorded; // a copy that is gone before anyone could read it may still be caught
    };
    const QList<Case> cases {
        { "concealed", { QStringLiteral("--secret"), QStringLiteral("--exit-after-read"), QStringLiteral("--exit-after"), QStringLiteral("3000") },
          QStringLiteral("비밀번호 1234"), false },
        { "gone at once", { QStringLiteral("--exit-after"), QStringLiteral("0") }, QStringLiteral("바로 사라진 복사"), true },
    };
    ASSERT_TRUE(recorder->start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString older = QStringLiteral("이전 항목 ") + QString::fromUtf8(c.name);
        {
            auto keeper = copyText(older);
            ASSERT_TRUE(waitFor([&] { return history().contains(older); }, 10000));
            QStringList arguments = c.arguments;
            arguments << QStringLiteral("--data") << textMime + ':' + c.text;
            Owner owner(arguments);
            ASSERT_TRUE(owner.waitOwned());
            ASSERT_TRUE(owner.waitFinished(30000));
        }
        settle();
        const std::optional<QByteArray> now = clipboardText();
        EXPECT_NE(now, older.toUtf8()) << "an older entry came back";
        if (c.mayBeRecorded && now && !now->isEmpty()) {
            EXPECT_EQ(*now, c.text.toUtf8());
            EXPECT_TRUE(history().contains(c.text));
        } else {
            EXPECT_TRUE(!now || now->isEmpty()) << now->toStdString();
            EXPECT_FALSE(history().contains(c.text));
        }
    }
}

// A pause keeps a copy out of the history; the copy must not come back from it either, nor be
// replaced by an entry recorded before the pause.
TEST_P(CaptureE2ETest, CopyWhilePausedIsNotPutBack)
{
    const QString older = QStringLiteral("멈추기 전");
    ASSERT_TRUE(recorder->start());
    {
        auto keeper = copyText(older);
        ASSERT_TRUE(waitFor([&] { return history().contains(older); }, 10000));
        recorder->kill();
    }
    QFile config(recorder->configPath());
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("\"pausedUntil\"=date:64092211200\n"); // until recording is turned on again
    config.close();

    ASSERT_TRUE(recorder->start());
    const QString text = QStringLiteral("멈춘 동안의 복사");
    Owner owner({ QStringLiteral("--data"), textMime + ':' + text, QStringLiteral("--exit-after"), QStringLiteral("500") });
    ASSERT_TRUE(owner.waitOwned());
    ASSERT_TRUE(owner.waitFinished());
    settle();
    const std::optional<QByteArray> now = clipboardText();
    EXPECT_TRUE(!now || now->isEmpty()) << now->toStdString();
    EXPECT_EQ(history(), QStringList { older });
}

// A copy made while the program was not running is caught up at its next start, also when the
// clipboard's owner has the window id of the owner it recorded last: the same application copying
// again, or a new one that was given the id of one that quit (X hands a quit client's id range to
// the next client that connects).
TEST_P(CaptureE2ETest, CopyMadeWhileNotRunningIsCaughtUpUnderTheSameWindow)
{
    // The same application copies again.
    ASSERT_TRUE(recorder->start());
    auto again = std::make_unique<Owner>(QStringList { QStringLiteral("--data"), textMime + QStringLiteral(":다시 복사"),
                                                       QStringLiteral("--series"), QStringLiteral("2"),
                                                       QStringLiteral("--interval"), QStringLiteral("4000") });
    ASSERT_TRUE(again->waitOwned(1));
    ASSERT_TRUE(waitFor([&] { return history().contains(QStringLiteral("다시 복사#1")); }, 10000)) << history().join(", ").toStdString();
    const quint32 window = clipboardOwnerWindow();
    lookedAtOwner();
    recorder->kill();
    // An application copies again when its user asks it to, and the user's key press moves its
    // clock on; a change of a root window property, which every Qt client watches, does that
    // here (without one the two copies could carry the same ownership time).
    QProcess::execute(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("SORVEL_TEST_TICK"),
                                                 QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("SORVEL_TEST_TICK"),
                                                 QStringLiteral("1") });
    ASSERT_TRUE(again->waitOwned(2, 15000));
    ASSERT_EQ(clipboardOwnerWindow(), window);
    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(waitFor([&] { return history().contains(QStringLiteral("다시 복사#2")); }, 10000)) << history().join(", ").toStdString();
    recorder->kill();
    again.reset();

    // A new application under the window id of one that quit: the first takes the clipboard
    // before the program connects, so that the id range it leaves is the first one free.
    auto first = std::make_unique<Owner>(QStringList { QStringLiteral("--data"), textMime + QStringLiteral(":먼저 온 프로그램") });
    ASSERT_TRUE(first->waitOwned());
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(waitFor([&] { return history().contains(QStringLiteral("먼저 온 프로그램")); }, 10000));
    const quint32 firstWindow = clipboardOwnerWindow();
    lookedAtOwner();
    recorder->kill();
    first.reset();
    Owner second({ QStringLiteral("--data"), textMime + QStringLiteral(":나중에 온 프로그램") });
    ASSERT_TRUE(second.waitOwned());
    if (clipboardOwnerWindow() != firstWindow)
        std::cout << "note: the second owner got another window id; the case is ordinary here\n";
    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(waitFor([&] { return history().contains(QStringLiteral("나중에 온 프로그램")); }, 10000)) << history().join(", ").toStdString();
}

// Copies made a moment apart, well within one 0.4 s poll (which alone would keep only the last),
// all reach the history: every copy the recorder was handed must be there, in the order made.
// A copy replaced before the recorder could ask for it is rightly gone (a machine busy enough
// keeps any program from its loop that long), so the series is made again, with another text,
// until one reaches the history whole.
TEST_P(CaptureE2ETest, CopiesMadeAMomentApartAllReachTheHistory)
{
    constexpr int copies = 10;
    ASSERT_TRUE(recorder->start());
    // Each series' owner stays until the next one takes the clipboard, so that no copy is lost
    // with its owner and put back meanwhile.
    std::vector<std::unique_ptr<Owner>> owners;
    QStringList expected;
    bool whole = false;
    for (int series = 1; series <= 3 && !whole; ++series) {
        SCOPED_TRACE(series);
        const QString text = QStringLiteral("연이은 복사 %1").arg(series);
        owners.push_back(std::make_unique<Owner>(QStringList { QStringLiteral("--data"), textMime + ':' + text,
                                                               QStringLiteral("--series"), QString::number(copies),
                                                               QStringLiteral("--interval"), QStringLiteral("100") }));
        Owner& owner = *owners.back();
        ASSERT_TRUE(owner.waitOwned(copies, 20000));
        // The last copy stays on the clipboard: it is read in any case.
        ASSERT_TRUE(owner.waitOutput("read " + textMime.toUtf8() + " #" + QByteArray::number(copies) + '\n', 20000))
            << owner.output().toStdString();
        int read = 0;
        for (int copy = 1; copy <= copies; ++copy)
            if (owner.output().contains("read " + textMime.toUtf8() + " #" + QByteArray::number(copy) + '\n')) {
                expected.prepend(text + QStringLiteral("#%1").arg(copy));
                ++read;
            }
        EXPECT_TRUE(waitFor([&] { return history() == expected; }, 10000))
            << "history: " << history().join(", ").toStdString() << "\nowner: " << owner.output().toStdString();
        whole = read == copies;
    }
    EXPECT_TRUE(whole) << "in no series was every copy read";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, CaptureE2ETest, ::testing::ValuesIn(programs()), programName);
