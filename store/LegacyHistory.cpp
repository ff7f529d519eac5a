#include "store/LegacyHistory.h"

#include "store/DataFiles.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace LegacyHistory {

namespace {

// Thrown inside the decoder only; never leaves this file.
struct Unreadable {
    QString reason;
};

[[noreturn]] void fail(const QString& key, const char* what)
{
    throw Unreadable { QStringLiteral("\"%1\" %2").arg(key, QLatin1String(what)) };
}

std::optional<QUuid> canonicalUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

// An internet date-time to whole seconds: 2024-03-01T09:30:00Z or 2024-03-01T18:30:00+09:00.
std::optional<double> internetDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):?(\\d{2}))\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qint64 offset = 0;
    if (!m.hasCaptured(7)) {
        const int offsetHours = number(9), offsetMinutes = number(10);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return double(days * 86'400 + hour * 3600 + minute * 60 + second - offset);
}

// Standard Base64 with its padding, nothing else (no line breaks, no URL alphabet).
std::optional<QByteArray> strictBase64(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("\\A(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QJsonValue required(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        fail(key, "is missing");
    return value;
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        fail(key, "is not a string");
    return value.toString();
}

// Absent or null is none; any other type than a string is a malformed record.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(key, "is not a string");
    return value.toString();
}

Record decodeRecord(const QJsonValue& value)
{
    if (!value.isObject())
        throw Unreadable { QStringLiteral("not an object") };
    const QJsonObject object = value.toObject();
    Record record;
    ClipItem& item = record.item;

    const QString idKey = QStringLiteral("id");
    const std::optional<QUuid> id = canonicalUuid(requiredString(object, idKey));
    if (!id)
        fail(idKey, "is not a UUID");
    item.id = *id;

    const QString kindKey = QStringLiteral("kind");
    const std::optional<ClipItem::Kind> kind = ClipItem::kindFromRawValue(requiredString(object, kindKey));
    if (!kind)
        fail(kindKey, "is not a kind");
    item.kind = *kind;

    item.text = requiredString(object, QStringLiteral("text"));

    const QString rtfKey = QStringLiteral("rtf");
    if (const std::optional<QString> rtf = optionalString(object, rtfKey)) {
        record.rtf = strictBase64(*rtf);
        if (!record.rtf)
            fail(rtfKey, "is not Base64");
        item.hasRTF = true;
    }

    // The name is joined to the images folder later, and the deletion of an entry deletes the
    // file it names: anything but a plain file name imports as an entry without a file.
    item.imageFile = optionalString(object, QStringLiteral("imageFile"));
    if (item.imageFile && !DataFiles::isPlainFileName(*item.imageFile))
        item.imageFile.reset();
    item.imageHash = optionalString(object, QStringLiteral("imageHash"));

    const QString pathsKey = QStringLiteral("filePaths");
    const QJsonValue paths = required(object, pathsKey);
    if (!paths.isArray())
        fail(pathsKey, "is not an array");
    for (const QJsonValue& path : paths.toArray()) {
        if (!path.isString())
            fail(pathsKey, "holds something other than a string");
        item.filePaths.append(path.toString());
    }

    const QString dateKey = QStringLiteral("date");
    const std::optional<double> date = internetDate(requiredString(object, dateKey));
    if (!date)
        fail(dateKey, "is not an internet date-time to whole seconds");
    item.date = *date;

    const QString pinnedKey = QStringLiteral("pinned");
    const QJsonValue pinned = required(object, pinnedKey);
    if (!pinned.isBool())
        fail(pinnedKey, "is not a Boolean");
    item.pinned = pinned.toBool();

    item.sourceApp = optionalString(object, QStringLiteral("sourceApp"));
    return record;
}

} // namespace

Decoded decode(const QByteArray& bytes)
{
    Decoded decoded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        decoded.reason = QStringLiteral("not JSON: ") + error.errorString();
        return decoded;
    }
    if (!document.isArray()) {
        decoded.reason = QStringLiteral("not an array");
        return decoded;
    }
    const QJsonArray array = document.array();
    QList<Record> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            records.append(decodeRecord(array.at(i)));
        } catch (const Unreadable& unreadable) {
            decoded.failedRecord = i;
            decoded.reason = unreadable.reason;
            return decoded;
        }
    }
    decoded.records = std::move(records);
    return decoded;
}

} // namespace LegacyHistory
