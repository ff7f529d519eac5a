#pragma once

#include <QString>

// A date as words relative to now ("3분 전", "어제", "지난주"), in the largest whole unit that
// fits, with named terms where the language has them and wide unit names. Main thread only:
// the formatter is built once per language and reused.
namespace RelativeDate {

// In the user's language (LANG, through QLocale::system()).
QString format(double date, double now);
// In the given language, for example "ko_KR" or "en_US".
QString format(double date, double now, const QString& locale);

} // namespace RelativeDate
