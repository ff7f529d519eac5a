// The preferences file, which the user or another program may have edited: any bytes read then
// written must read back as the same values, and every value the program can store, of every
// type, must come back unchanged from the file it is written to.

#include "platform/ValueDefaults.h"

#include "FuzzInput.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using platform::ValueDefaults;

namespace {


// A date that is not a number is still the value that was stored.
bool same(const ValueDefaults::Value& a, const ValueDefaults::Value& b)
{
    const auto* x = std::get_if<ValueDefaults::Date>(&a);
    const auto* y = std::get_if<ValueDefaults::Date>(&b);
    if (x && y && std::isnan(x->seconds) && std::isnan(y->seconds))
        return true;
    return a == b;
}

void expectSameValues(const ValueDefaults& written, const ValueDefaults& read)
{
    if (written.values().size() != read.values().size())
        std::abort();
    for (const auto& [key, value] : written.values()) {
        auto it = read.values().find(key);
        if (it == read.values().end() || !same(value, it->second))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in { data, size };
    if (in.byte() % 2 == 0) {
        // A file as found: what was read is written and read again.
        ValueDefaults found;
        found.parse(in.rest());
        ValueDefaults again;
        again.parse(found.serialize());
        expectSameValues(found, again);
        if (again.serialize() != found.serialize())
            std::abort();
        return 0;
    }

    // Values as the program stores them, through its typed setters.
    ValueDefaults stored;
    while (in.size) {
        const uint8_t type = in.byte();
        const QString key = in.text(24);
        switch (type % 6) {
        case 0: stored.setInteger(key, in.number<qint64>()); break;
        case 1: stored.setDate(key, in.number<double>()); break;
        case 2: stored.setBoolean(key, in.byte() & 1); break;
        case 3: stored.setString(key, in.text(24)); break;
        case 4: {
            QStringList list;
            for (int n = in.byte() % 5; n > 0; --n)
                list.append(in.text(24));
            stored.setStringList(key, list);
            break;
        }
        default: stored.remove(key); break;
        }
    }
    ValueDefaults read;
    read.parse(stored.serialize());
    expectSameValues(stored, read);
    return 0;
}
