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
    if (m_values.erase(key))
        written();
}

void ValueDefaults::set(const QString& key, Value value)
{
    m_values[key] = std::move(value);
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

QByteArray ValueDefaults::serialize() const
{
    QByteArray out;
    for (const auto& [key, value] : m_values) {
        out += quoted(key) + '=';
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
        out += '\n';
    }
    return out;
}

void ValueDefaults::parse(const QByteArray& text)
{
    m_values.clear();
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The key is a JSON string, so the first '=' after its closing quote ends it. A backslash
        // escapes the one character after it, so the key a\ (written "a\\") ends at its last quote.
        qsizetype end = 1;
        while (end < line.size() && line[end] != '"')
            end += line[end] == '\\' ? 2 : 1;
        if (!line.startsWith('"') || end + 1 >= line.size() || line[end + 1] != '=')
            continue;
        std::optional<QString> key = unquoted(line.left(end + 1));
        if (!key)
            continue;
        QByteArray rest = line.mid(end + 2);
        qsizetype colon = rest.indexOf(':');
        if (colon < 0)
            continue;
        QByteArray type = rest.left(colon);
        QByteArray body = rest.mid(colon + 1);
        bool ok = false;
        if (type == "int") {
            qint64 value = body.toLongLong(&ok);
            if (ok)
                m_values[*key] = value;
        } else if (type == "date") {
            double value = body.toDouble(&ok);
            if (ok)
                m_values[*key] = Date { value };
        } else if (type == "bool") {
            if (body == "true" || body == "false")
                m_values[*key] = body == "true";
        } else if (type == "string") {
            if (auto value = unquoted(body))
                m_values[*key] = *value;
        } else if (type == "list") {
            QJsonParseError error;
            QJsonDocument document = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray())
                continue;
            QStringList list;
            bool allStrings = true;
            for (const QJsonValue& element : document.array()) {
                allStrings = allStrings && element.isString();
                list.append(element.toString());
            }
            if (allStrings)
                m_values[*key] = list;
        }
    }
}

} // namespace platform
