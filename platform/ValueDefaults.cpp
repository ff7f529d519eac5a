#include "ValueDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

namespace platform {

std::optional<double> ValueDefaults::date(const QString& key) const
{
    if (auto value = get<Date>(key))
        return value->seconds;
    return std::nullopt;
}

void ValueDefaults::remove(const QString& key)
{
    m_lines.erase(key);
    if (m_values.erase(key))
        written();
}

void ValueDefaults::set(const QString& key, Value value)
{
    // The same value again changes nothing that would need writing.
    auto [it, inserted] = m_values.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value)
            return;
        it->second = value;
    }
    m_lines[key] = lineFor(key, value);
    written();
}

namespace {

// Keys and strings are JSON-quoted so that any character, a line break or '=' included,
// survives the round trip.
QByteArray quoted(const QString& text)
{
    QByteArray json = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

std::optional<QString> unquoted(const QByteArray& text)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1
        || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

} // namespace

QByteArray ValueDefaults::lineFor(const QString& key, const Value& value)
{
    QByteArray out = quoted(key) + '=';
    if (auto* integer = std::get_if<qint64>(&value)) {
        out += "int:" + QByteArray::number(*integer);
    } else if (auto* date = std::get_if<Date>(&value)) {
        out += "date:" + QByteArray::number(date->seconds, 'g', 17);
    } else if (auto* boolean = std::get_if<bool>(&value)) {
        out += *boolean ? "bool:true" : "bool:false";
    } else if (auto* string = std::get_if<QString>(&value)) {
        out += "string:" + quoted(*string);
    } else if (auto* list = std::get_if<QStringList>(&value)) {
        out += "list:" + QJsonDocument(QJsonArray::fromStringList(*list)).toJson(QJsonDocument::Compact);
    }
    return out + '\n';
}

QByteArray ValueDefaults::serialize() const
{
    // Each value's line is made when the value is stored, so writing a large file after a change
    // of one value costs a copy of its bytes, not the quoting of every value.
    qsizetype size = m_unread.size();
    for (const auto& [key, line] : m_lines)
        size += line.size();
    QByteArray out;
    out.reserve(size);
    for (const auto& [key, line] : m_lines)
        out += line;
    return out + m_unread;
}

qsizetype ValueDefaults::parse(const QByteArray& text)
{
    m_values.clear();
    m_lines.clear();
    m_unread.clear();
    qsizetype unread = 0;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        if (std::optional<QString> key = parseLine(line)) {
            // Read as it stands, it reads back as the same value.
            m_lines[*key] = line + '\n';
        } else {
            // Kept as it is: a comment, a value of a later version, or a line damaged on the way
            // that the user may still mend by hand.
            m_unread += line + '\n';
            if (!line.startsWith('#'))
                ++unread;
        }
    }
    return unread;
}

std::optional<QString> ValueDefaults::parseLine(const QByteArray& line)
{
    // The key is a JSON string, so the first '=' after its closing quote ends it. A backslash
    // escapes the one character after it, so the key a\ (written "a\\") ends at its last quote.
    qsizetype end = 1;
    while (end < line.size() && line[end] != '"')
        end += line[end] == '\\' ? 2 : 1;
    if (!line.startsWith('"') || end + 1 >= line.size() || line[end + 1] != '=')
        return std::nullopt;
    std::optional<QString> key = unquoted(line.left(end + 1));
    if (!key)
        return std::nullopt;
    QByteArray rest = line.mid(end + 2);
    qsizetype colon = rest.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    QByteArray type = rest.left(colon);
    QByteArray body = rest.mid(colon + 1);
    bool ok = false;
    if (type == "int") {
        qint64 value = body.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        m_values[*key] = value;
        return key;
    }
    if (type == "date") {
        double value = body.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        m_values[*key] = Date { value };
        return key;
    }
    if (type == "bool") {
        if (body != "true" && body != "false")
            return std::nullopt;
        m_values[*key] = body == "true";
        return key;
    }
    if (type == "string") {
        std::optional<QString> value = unquoted(body);
        if (!value)
            return std::nullopt;
        m_values[*key] = *value;
        return key;
    }
    if (type == "list") {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue& element : document.array()) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        m_values[*key] = list;
        return key;
    }
    return std::nullopt;
}

} // namespace platform
