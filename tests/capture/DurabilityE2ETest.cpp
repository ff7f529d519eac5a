// The history under faults on a real X server: a kill at any moment, a damaged file, a full
// disk and a clipboard owner that never answers. None may cost an entry already kept or stop
// recording.
#include "RecorderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace capture;

namespace {

const QString textMime = QStringLiteral("text/plain");

bool containsAll(const QStringList& list, const QStringList& wanted)
{
    for (const QString& text : wanted)
        if (!list.contains(text))
            return false;
    return true;
}

class DurabilityE2ETest : public RecorderTest {
protected:
    void TearDown() override
    {
        recorder.reset();
        if (!mounted.isEmpty())
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), mounted });
    }

    // A copy made after a fault still reaches the history: the recorder is alive and polling.
    void expectRecordsAgain(const QString& text, int timeoutMs = 30000)
    {
        auto owner = copyText(text);
        EXPECT_TRUE(waitFor([&] { return history().contains(text); }, timeoutMs)) << "no longer records";
        EXPECT_TRUE(recorder->isRunning());
    }

    QString mounted;
};

// Every entry is written when it is made; a kill in the middle of a stream of copies (even in
// the middle of a write) must neither lose one that was written nor leave a file the next
// start cannot use.
TEST_P(DurabilityE2ETest, KillDuringCopiesLosesNothingWritten)
{
    ASSERT_TRUE(recorder->start());
    auto stream = std::make_unique<Owner>(QStringList { QStringLiteral("--data"), textMime + QStringLiteral(":흐르는 복사"),
                                                        QStringLiteral("--series"), QStringLiteral("300"),
                                                        QStringLiteral("--interval"), QStringLiteral("15") });
    ASSERT_TRUE(stream->waitOwned());
    QStringList written;
    ASSERT_TRUE(waitFor([&] { written = history(); return written.size() >= 40; }, 30000));
    recorder->kill();
    EXPECT_TRUE(stream->isRunning()) << "the stream ended before the kill";
    stream.reset();

    EXPECT_EQ(History::integrity(recorder->databasePath()), QStringLiteral("ok"));
    EXPECT_TRUE(containsAll(history(), written));

    ASSERT_TRUE(recorder->start());
    expectRecordsAgain(QStringLiteral("다시 시작한 뒤"));
    EXPECT_TRUE(containsAll(history(), written));
    EXPECT_EQ(History::integrity(recorder->databasePath()), QStringLiteral("ok"));
}

// A file that is not a database must not stop the program or be overwritten: it is set aside
// under its own name and recording starts over in a new file.
TEST_P(DurabilityE2ETest, DamagedHistoryIsSetAside)
{
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    ASSERT_TRUE(QDir().mkpath(recorder->dataDir()));
    QFile file(recorder->databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();

    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(waitFor([&] { return recorder->log().contains(QLatin1String("history is damaged: ")); }, 10000))
        << recorder->log().toStdString();
    const QStringList aside = QDir(recorder->dataDir()).entryList({ QStringLiteral("history-damaged-*.sqlite") });
    ASSERT_EQ(aside.size(), 1);
    QFile setAside(recorder->dataDir() + '/' + aside.first());
    ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
    EXPECT_EQ(setAside.readAll(), junk);

    expectRecordsAgain(QStringLiteral("새 기록"));
    EXPECT_EQ(History::integrity(recorder->databasePath()), QStringLiteral("ok"));
}

// A full disk fails the writes, not the program: each failure is logged, recording goes on,
// and what was written before stays readable.
TEST_P(DurabilityE2ETest, FullDiskKeepsRunning)
{
    mounted = root.path() + QStringLiteral("/data");
    if (geteuid() != 0
        || QProcess::execute(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=512k,mode=0700"), QStringLiteral("tmpfs"), mounted })
            != 0) {
        mounted.clear();
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    ASSERT_TRUE(recorder->start());
    const QStringList before { QStringLiteral("디스크가 차기 전") };
    {
        auto owner = copyText(before.first());
        ASSERT_TRUE(waitFor([&] { return history() == before; }, 10000));
    }

    // Texts of 60 KB until the file system is full.
    Owner filler({ QStringLiteral("--data"), textMime + ':' + QString(60 * 1024, QLatin1Char('x')), QStringLiteral("--series"),
                   QStringLiteral("40"), QStringLiteral("--interval"), QStringLiteral("100") });
    ASSERT_TRUE(filler.waitOwned());
    EXPECT_TRUE(waitFor([&] { return recorder->log().contains(QLatin1String("could not save item: ")); }, 30000))
        << recorder->log().toStdString();
    ASSERT_TRUE(filler.waitOwned(40, 30000));
    EXPECT_TRUE(recorder->isRunning());

    // Still recording (in memory); the file keeps what it had.
    auto after = copyText(QStringLiteral("디스크가 찬 뒤"));
    EXPECT_TRUE(waitFor([&] { return recorder->handledOwner(); }, 30000)) << "the copy was never handled";
    EXPECT_TRUE(recorder->isRunning());
    EXPECT_TRUE(containsAll(history(), before));
    EXPECT_EQ(History::integrity(recorder->databasePath()), QStringLiteral("ok"));
}

// Reading the clipboard is a round trip to its owner; one that never answers costs its own copy
// (given up after the time limit, with one log line, never tried again) and nothing else.
TEST_P(DurabilityE2ETest, OwnerThatNeverAnswersDoesNotStopRecording)
{
    ASSERT_TRUE(recorder->start());
    {
        auto owner = copyText(QStringLiteral("응답 없는 주인 전"));
        ASSERT_TRUE(waitFor([&] { return history().size() == 1; }, 10000));
    }
    // Put back once its owner has gone, before the next owner comes.
    ASSERT_TRUE(waitFor([&] { return clipboardText() == QStringLiteral("응답 없는 주인 전").toUtf8(); }, 10000));
    const QString skipped = QStringLiteral("did not answer in time");
    Owner silent({}, silentOwnerPath());
    ASSERT_TRUE(silent.waitOwned());
    ASSERT_TRUE(waitFor([&] { return recorder->log().contains(skipped); }, 30000)) << recorder->log().toStdString();
    // Once the next copy is recorded the program has gone past the hung owner: it gave up on it
    // once and never asked again.
    expectRecordsAgain(QStringLiteral("응답 없는 주인 뒤"), 10000);
    EXPECT_EQ(recorder->log().count(skipped), 1);

    // A copy that follows a hung owner's within its time limit is not held up by it.
    Owner again({}, silentOwnerPath());
    ASSERT_TRUE(again.waitOwned());
    expectRecordsAgain(QStringLiteral("다시 응답 없는 주인 뒤"), 10000);
    EXPECT_EQ(recorder->log().count(skipped), 1);
    EXPECT_EQ(history().size(), 3);
}

} // namespace

// A FIFO at a file read at start (the preferences, the record of the clipboard's owner) would
// block its open for good while the start holds the single-instance lock: the program comes up
// all the same, records, and leaves both FIFOs as they are.
TEST_P(DurabilityE2ETest, FIFOsAtTheFilesReadAtStartDoNotHoldItUp)
{
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    const QString record = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/com.tavrilo.app/clipboard-owner-") + display;
    const QString setAside = record + QStringLiteral(".before-test");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    QFile::rename(record, setAside);
    struct PutBack {
        QString record, setAside;
        ~PutBack()
        {
            QFile::remove(record);
            QFile::rename(setAside, record);
        }
    } putBack { record, setAside };
    for (const QString& path : { record, recorder->configPath() })
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();

    ASSERT_TRUE(recorder->start()) << recorder->log().toStdString();
    expectRecordsAgain(QStringLiteral("관을 지나서"));
    for (const QString& path : { record, recorder->configPath() }) {
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DurabilityE2ETest, ::testing::ValuesIn(programs()), programName);
