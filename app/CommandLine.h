#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program was asked for on its command line. The options it knows are the rows of one
// table in CommandLine.cpp; a new option is a row there and, when it changes how the program
// runs, a field here. Qt's own options (-platform, -display, -session …) are left for
// QApplication, which reads them later.
struct CommandLine {
    // showPanel runs like run, but opens or closes the panel: in the copy already running when
    // there is one, else in this one once it has started.
    enum class Request { run, help, version, showPanel };

    Request request { Request::run };
    // Not empty when the arguments were not understood: the first thing that was wrong.
    QString error;
    // The values of Qt's -platform and -display, when given.
    QString platformName;
    QString displayName;

    // Whether Qt will start its xcb platform: -platform, else QT_QPA_PLATFORM, names it.
    bool startsOnX11() const;
    // The X display Qt will connect to: -display, else DISPLAY. Empty when neither is set.
    QByteArray display() const;
    // The one line printed, before Qt starts, when that display cannot be reached.
    static QString noDisplayText(const QByteArray& display);

    // Reads the arguments that follow the program's name.
    static CommandLine parse(const QStringList& arguments);

    // The text of --help.
    static QString usage();
    // The text of --version: the executable's name and the version it was built as.
    static QString versionText();

    // Answers --help, --version and a command line that was not understood before anything of
    // the desktop or the history is touched: prints to standard output (standard error for a
    // mistake) and gives the exit status, 0 or 2. None when the program should start; then
    // `parsed`, when given, receives what was asked.
    static std::optional<int> handle(int argc, char** argv, CommandLine* parsed = nullptr);
};
