#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The program speaks Korean; so do Qt's own texts (dialog buttons, the file chooser) and the
// dates and times it formats, unless the user named a language of their own. And it writes in
// one font family everywhere: the panel, the settings, the menus and the dialogs.
namespace platform::DesktopInterface {

// Loads Qt's Korean translations into the application (qt6-translations-l10n). False when they
// are not installed; Qt's texts then stay English.
bool installQtTranslations(QCoreApplication& application);

// The locale dates, times and sizes are written in: the user's (LANG, LC_ALL) when it names a
// language, else Korean, the language of the interface. "C" and "POSIX" (LC_ALL=C.UTF-8 on
// developer machines) name none.
QLocale interfaceLocale(const QLocale& user = QLocale::system());

// Makes interfaceLocale() the default of every QLocale() the program builds.
void installInterfaceLocale();

// The family every text is drawn in: its Hangul and its Latin letters are one design, where the
// desktop's default font (DejaVu Sans on Debian) draws the Latin and a fallback the Hangul.
inline constexpr auto fontFamily = "Noto Sans CJK KR";
// Makes fontFamily the application font (widgets, menus, Qt Quick), at the desktop's size.
void installInterfaceFont();

} // namespace platform::DesktopInterface
