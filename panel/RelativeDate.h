#pragma once

#include <QString>

// A date as words relative to now ("3분 전", "어제", "지난주"), in the largest whole unit that
// fits, with named terms where the language has them and wide unit names. Main thread only:
// the formatter is built once per language and reused.
namespace RelativeDate {

// In the program's language (the default QLocale: the user's, else Korean).
QString format(double date, double now);
// In the given language, for example "ko_KR" or "en_US"; in Korean when ICU has no words for
// it ("C", "POSIX", an unknown language).
QString format(double date, double now, const QString& locale);

} // namespace RelativeDate
