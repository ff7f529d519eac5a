#include "DesktopInterface.h"

#include <QCoreApplication>
#include <QFont>
#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::DesktopInterface {

bool installQtTranslations(QCoreApplication& application)
{
    // qt_ko is the catalogue that pulls in the modules' own (qtbase_ko, qtdeclarative_ko, …).
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QLocale interfaceLocale(const QLocale& user)
{
    if (user.language() == QLocale::C || user.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Korean, QLocale::SouthKorea);
    return user;
}

void installInterfaceLocale() { QLocale::setDefault(interfaceLocale()); }

void installInterfaceFont()
{
    QFont font = QGuiApplication::font();
    // The emoji font after it, for the pin of pinned entries in the menus.
    font.setFamilies({ QString::fromLatin1(fontFamily), QStringLiteral("Noto Color Emoji") });
    QApplication::setFont(font);
}

} // namespace platform::DesktopInterface
