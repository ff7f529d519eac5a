#include "store/LegacyHistory.h"

#include "store/DataFiles.h"

#include <QBuffer>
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

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the value that starts at `start` ends (the index just past it), looking only at the
// brackets outside strings; the JSON reader checks the value itself. None when it does not end
// within the bytes.
std::optional<qsizetype> valueEnd(QByteArrayView bytes, qsizetype start)
{
    qsizetype depth = 0;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') {
            for (++i; i < bytes.size() && bytes[i] != '"'; ++i)
                if (bytes[i] == '\\')
                    ++i;
            if (i >= bytes.size())
                return std::nullopt;
            if (depth == 0)
                return i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i; // a number, true, false or null ends where its array does
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (c == ',' || isJsonSpace(c))) {
            return i;
        }
    }
    return std::nullopt;
}

// The file read piece by piece: what was decoded is dropped from the front, and more is read
// when a value goes on past the end of what is there.
class Reader {
public:
    Reader(QIODevice& input, qint64 maxBytes)
        : m_input(input)
        , m_left(maxBytes)
    {
    }

    // The next byte that is no white space, or none at the end of the file.
    std::optional<char> peek()
    {
        while (true) {
            while (m_position < m_buffer.size() && isJsonSpace(m_buffer[m_position]))
                ++m_position;
            if (m_position < m_buffer.size())
                return m_buffer[m_position];
            if (!more())
                return std::nullopt;
        }
    }
    void skip() { ++m_position; }

    // The bytes of the value at the position, which moves past it; none when it does not end.
    std::optional<QByteArrayView> value()
    {
        if (!peek())
            return std::nullopt;
        while (true) {
            const std::optional<qsizetype> end = valueEnd(m_buffer, m_position);
            // A value that ends with the bytes read so far may go on in the next ones.
            if (end && (*end < m_buffer.size() || m_atEnd)) {
                const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(m_position, *end - m_position);
                m_position = *end;
                return bytes;
            }
            if (!more())
                return std::nullopt;
        }
    }

private:
    bool more()
    {
        if (m_atEnd)
            return false;
        m_buffer.remove(0, m_position);
        m_position = 0;
        // At least as much again as is held, so that one long value is scanned a few times only;
        // never more than the file may hold, also when it grows while it is read.
        const QByteArray read = m_input.read(
            std::min<qint64>(m_left, std::max<qsizetype>(chunkBytes, m_buffer.size())));
        m_left -= read.size();
        if (read.isEmpty()) {
            m_atEnd = true;
            return true; // once more, now knowing that nothing follows
        }
        m_buffer.append(read);
        return true;
    }

    static constexpr qsizetype chunkBytes = 4 * 1024 * 1024;
    QIODevice& m_input;
    qint64 m_left;
    QByteArray m_buffer;
    qsizetype m_position { 0 };
    bool m_atEnd { false };
};

} // namespace

Decoded decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, bytes.size());
}

Decoded decode(QIODevice& input, qint64 maxBytes)
{
    // The file is one array of records, and can be hundreds of megabytes: it is read a few
    // megabytes at a time and each record decoded as a document of its own, so that the memory
    // holds the records and a piece of the file, never the whole file or a tree of it beside them.
    Decoded decoded;
    const auto notJson = [&](const QString& why) {
        decoded.reason = QStringLiteral("not JSON: ") + why;
        return decoded;
    };
    Reader reader(input, maxBytes);
    const std::optional<char> first = reader.peek();
    if (!first)
        return notJson(QStringLiteral("no value"));
    if (*first != '[') {
        // Another value than an array, told apart from bytes that are no JSON at all.
        const std::optional<QByteArrayView> value = reader.value();
        QJsonParseError error;
        if (value)
            QJsonDocument::fromJson(value->toByteArray(), &error);
        if (!value || error.error != QJsonParseError::NoError || reader.peek())
            return notJson(value ? error.errorString() : QStringLiteral("the value does not end"));
        decoded.reason = QStringLiteral("not an array");
        return decoded;
    }
    reader.skip();
    QList<Record> records;
    bool closed = reader.peek() == ']';
    while (!closed) {
        const std::optional<QByteArrayView> value = reader.value();
        if (!value || value->isEmpty())
            return notJson(QStringLiteral("the array does not end"));
        // Read inside an array of its own: the reader takes no bare string or number.
        QByteArray element;
        element.reserve(value->size() + 2);
        element.append('[').append(*value).append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(element, &error);
        element = QByteArray();
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return notJson(error.error != QJsonParseError::NoError ? error.errorString()
                                                                   : QStringLiteral("a bad value"));
        try {
            records.append(decodeRecord(document.array().at(0)));
        } catch (const Unreadable& unreadable) {
            decoded.failedRecord = records.size();
            decoded.reason = unreadable.reason;
            return decoded;
        }
        const std::optional<char> next = reader.peek();
        if (next == ',') {
            reader.skip();
        } else if (next == ']') {
            closed = true;
        } else {
            return notJson(QStringLiteral("the array does not end"));
        }
    }
    reader.skip();
    if (reader.peek())
        return notJson(QStringLiteral("something after the array"));
    decoded.records = std::move(records);
    return decoded;
}

} // namespace LegacyHistory
