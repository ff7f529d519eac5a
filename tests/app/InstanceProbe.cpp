// A start of the program reduced to its election: claims the instance socket given as the
// argument, then either ends at once (exit status 3, another copy runs) or reports "running"
// and a line "reopen" for every later start that handed over to it.
#include "app/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.claim())
        return 3;
    QObject::connect(&instance, &SingleInstance::reopenRequested, [] {
        std::puts("reopen");
        std::fflush(stdout);
    });
    std::puts("running");
    std::fflush(stdout);
    return application.exec();
}
