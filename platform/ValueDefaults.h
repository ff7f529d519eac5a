#pragma once

#include "Defaults.h"

#include <QByteArray>

#include <map>
#include <variant>

// Defaults held as typed values in memory. The memory platform uses it as it is; the desktop
// platform persists it after every write (see serialize()/parse()).
namespace platform {

class ValueDefaults : public Defaults {
public:
    struct Date {
        double seconds { 0 };
        bool operator==(const Date&) const = default;
    };
    using Value = std::variant<qint64, Date, bool, QString, QStringList>;

    std::optional<qint64> integer(const QString& key) const override { return get<qint64>(key); }
    std::optional<double> date(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override { return get<bool>(key); }
    std::optional<QString> string(const QString& key) const override { return get<QString>(key); }
    std::optional<QStringList> stringList(const QString& key) const override { return get<QStringList>(key); }
    bool contains(const QString& key) const override { return m_values.contains(key); }

    void setInteger(const QString& key, qint64 value) override { set(key, value); }
    void setDate(const QString& key, double seconds) override { set(key, Date { seconds }); }
    void setBoolean(const QString& key, bool value) override { set(key, value); }
    void setString(const QString& key, const QString& value) override { set(key, value); }
    void setStringList(const QString& key, const QStringList& value) override { set(key, value); }
    void remove(const QString& key) override;

    // Stores any value, also of a type the typed setters do not offer; for tests of bad values.
    // Storing the value a key has already is no write.
    void set(const QString& key, Value value);

    // Every stored value by key.
    const std::map<QString, Value>& values() const { return m_values; }

    // One "key=type:value" line per key, then every line that parse() could not read, as it was
    // (a comment, an unknown type, a damaged line), so writing the values never loses them.
    QByteArray serialize() const;
    // The values of text, replacing those held; answers how many lines, comments aside, held no
    // value that could be read.
    qsizetype parse(const QByteArray& text);

protected:
    virtual void written() { }

private:
    // The key of the value the line held, once stored; none when it held none.
    std::optional<QString> parseLine(const QByteArray& line);
    static QByteArray lineFor(const QString& key, const Value& value);

    template<typename T>
    std::optional<T> get(const QString& key) const
    {
        auto it = m_values.find(key);
        if (it == m_values.end())
            return std::nullopt;
        if (auto* value = std::get_if<T>(&it->second))
            return *value;
        return std::nullopt;
    }

    std::map<QString, Value> m_values;
    std::map<QString, QByteArray> m_lines; // each value's line, with its line break
    QByteArray m_unread;                   // the lines parse() could not read, each with its line break
};

} // namespace platform
