#include "store/LegacyHistory.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString firstId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString secondId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

QJsonObject record(const QString& id, const QString& date)
{
    return QJsonObject {
        { "id", id }, { "kind", "text" }, { "text", "기록" }, { "filePaths", QJsonArray {} },
        { "date", date }, { "pinned", false },
    };
}

QByteArray file(const QJsonArray& records) { return QJsonDocument(records).toJson(); }

// The decoder hands over what the file says and nothing it made up: dates as written (the import
// orders them, not the decoder), a zone offset taken into account, an empty RTF still an RTF, and
// a file name that could leave the images folder dropped rather than kept.
TEST(LegacyHistoryTest, DecodesRecordsAsWritten)
{
    QJsonObject first = record(firstId, "2024-03-01T18:30:00+09:00");
    first.insert("rtf", "");
    first.insert("sourceApp", "메모");
    first.insert("addedLater", 3);
    QJsonObject second = record(secondId, "2024-03-01T10:00:00Z");
    second.insert("kind", "image");
    second.insert("imageFile", "../outside.png");
    second.insert("imageHash", QString(64, QLatin1Char('a')));
    second.insert("rtf", QJsonValue::Null);
    second.insert("pinned", true);

    const LegacyHistory::Decoded decoded = LegacyHistory::decode(file({ first, second }));
    ASSERT_TRUE(decoded.records) << decoded.reason.toStdString();
    ASSERT_EQ(decoded.records->size(), 2);
    const LegacyHistory::Record& a = decoded.records->at(0);
    const LegacyHistory::Record& b = decoded.records->at(1);

    EXPECT_EQ(a.item.id, QUuid::fromString(firstId));
    EXPECT_EQ(a.item.date, 1'709'285'400.0); // 09:30 UTC, earlier than the record below it
    EXPECT_TRUE(a.item.hasRTF);
    EXPECT_EQ(a.rtf, QByteArray());
    EXPECT_EQ(a.item.sourceApp, QStringLiteral("메모"));
    EXPECT_FALSE(a.item.imageText);

    EXPECT_EQ(b.item.id, QUuid::fromString(secondId)); // lower case is canonical too
    EXPECT_EQ(b.item.kind, ClipItem::Kind::image);
    EXPECT_EQ(b.item.date, 1'709'287'200.0);
    EXPECT_FALSE(b.item.imageFile);
    EXPECT_EQ(b.item.imageHash, QString(64, QLatin1Char('a')));
    EXPECT_FALSE(b.item.hasRTF);
    EXPECT_FALSE(b.rtf);
    EXPECT_TRUE(b.item.pinned);
}

// One bad record makes the whole file unreadable, and the failure says which record and which
// key, so a report about a history that will not import can be answered without its content.
TEST(LegacyHistoryTest, FailureNamesTheRecordAndTheKey)
{
    QJsonObject bad = record(secondId, "2024-03-01T10:00:00.5Z");
    const LegacyHistory::Decoded fractional = LegacyHistory::decode(file({ record(firstId, "2024-03-01T10:00:00Z"), bad }));
    EXPECT_FALSE(fractional.records);
    EXPECT_EQ(fractional.failedRecord, 1);
    EXPECT_TRUE(fractional.reason.contains(QLatin1String("\"date\""))) << fractional.reason.toStdString();

    bad = record(firstId, "2024-03-01T10:00:00Z");
    bad.remove("pinned");
    const LegacyHistory::Decoded missing = LegacyHistory::decode(file({ bad }));
    EXPECT_EQ(missing.failedRecord, 0);
    EXPECT_TRUE(missing.reason.contains(QLatin1String("\"pinned\""))) << missing.reason.toStdString();

    const LegacyHistory::Decoded truncated = LegacyHistory::decode(file({ record(firstId, "2024-03-01T10:00:00Z") }).chopped(2));
    EXPECT_FALSE(truncated.records);
    EXPECT_FALSE(truncated.failedRecord);
    EXPECT_FALSE(truncated.reason.isEmpty());

    // The reason never carries what the file holds.
    bad = record(firstId, "2024-03-01T10:00:00Z");
    bad.insert("kind", "비밀번호");
    const LegacyHistory::Decoded kind = LegacyHistory::decode(file({ bad }));
    EXPECT_FALSE(kind.records);
    EXPECT_FALSE(kind.reason.contains(QStringLiteral("비밀번호")));
}

// A file is read a few megabytes at a time: records longer than one piece, and pieces that end
// inside a string, right after a backslash or between two records, decode as the whole file
// would; a file that goes on past the bytes it may have is unreadable.
TEST(LegacyHistoryTest, LargeFilesDecodePieceByPiece)
{
    QJsonArray records;
    QStringList texts;
    for (int i = 0; i < 6; ++i) {
        // Backslashes and quotes every few bytes, so that some piece ends next to an escape.
        QString text = QString(QStringLiteral("가\\\"b")).repeated(300'000 + i * 77'777);
        texts.append(text);
        QJsonObject one = record(QUuid::createUuid().toString(QUuid::WithoutBraces), "2024-03-01T10:00:00Z");
        one.insert("text", text);
        records.append(one);
    }
    for (const QJsonDocument::JsonFormat format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
        const QByteArray bytes = QJsonDocument(records).toJson(format);
        ASSERT_GT(bytes.size(), 16 * 1024 * 1024);
        const LegacyHistory::Decoded decoded = LegacyHistory::decode(bytes);
        ASSERT_TRUE(decoded.records) << decoded.reason.toStdString();
        QStringList read;
        for (const LegacyHistory::Record& one : *decoded.records)
            read.append(one.item.text);
        EXPECT_TRUE(read == texts);

        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        EXPECT_FALSE(LegacyHistory::decode(device, bytes.lastIndexOf(']')).records); // all but the closing bracket
    }
}

// An empty array is a readable history with nothing in it, not a failure: the import then still
// moves the file aside.
TEST(LegacyHistoryTest, EmptyArrayIsReadable)
{
    const LegacyHistory::Decoded decoded = LegacyHistory::decode("[]");
    ASSERT_TRUE(decoded.records);
    EXPECT_TRUE(decoded.records->isEmpty());
}

} // namespace
