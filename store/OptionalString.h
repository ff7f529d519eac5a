#pragma once

#include <QString>

#include <optional>

// A text that may be absent, in the size of one QString: the null string stands for "none" and a
// present empty text is kept as an empty string that is not null. Every history entry holds four
// of them, where std::optional<QString> would add eight bytes of flag and padding to each. Reads
// like std::optional; the stored string is never handed out for writing, so "none" and "empty"
// cannot be confused by an edit in place.
class OptionalString {
public:
    OptionalString() = default;
    OptionalString(std::nullopt_t) { }
    OptionalString(const QString& value) : m_value(present(value)) { }
    OptionalString(QString&& value) : m_value(present(std::move(value))) { }
    OptionalString(const std::optional<QString>& value) : m_value(value ? present(*value) : QString()) { }

    OptionalString& operator=(std::nullopt_t)
    {
        m_value = QString();
        return *this;
    }

    bool has_value() const { return !m_value.isNull(); }
    explicit operator bool() const { return has_value(); }
    const QString& operator*() const { return m_value; }
    const QString* operator->() const { return &m_value; }
    const QString& value() const { return m_value; }
    QString value_or(const QString& fallback) const { return has_value() ? m_value : fallback; }
    void reset() { m_value = QString(); }

    operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(m_value) : std::nullopt;
    }

    friend bool operator==(const OptionalString& a, const OptionalString& b)
    {
        return a.has_value() == b.has_value() && a.m_value == b.m_value;
    }
    friend bool operator==(const OptionalString& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalString& a, const QString& b) { return a.has_value() && a.m_value == b; }
    // Spelled out: std::optional's own comparison with any other type would take this one for a
    // present value and call an absent optional unequal to an absent OptionalString.
    friend bool operator==(const OptionalString& a, const std::optional<QString>& b) { return a == OptionalString(b); }

private:
    static QString present(QString value)
    {
        if (value.isNull())
            return QString::fromRawData(&empty, 0);
        return value;
    }

    static constexpr QChar empty {};
    QString m_value;
};

Q_DECLARE_TYPEINFO(OptionalString, Q_RELOCATABLE_TYPE);
