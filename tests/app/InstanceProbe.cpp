// A start of the program reduced to its election: claims the instance socket given as the
// argument, then either ends at once (exit status 3, another copy runs; 4, it could not be
// reached) or reports "running" and a line "reopen" for every later start that handed over to
// it. A second argument N leaves the copy that runs only N descriptors more than it has open.
#include "app/SingleInstance.h"

#include <QCoreApplication>

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.claim())
        return instance.handedOver() ? 3 : 4;
    if (argc == 3) {
        const rlim_t open =
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        const rlimit limit { open + rlim_t(std::atoi(argv[2])), open + rlim_t(std::atoi(argv[2])) };
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
    }
    QObject::connect(&instance, &SingleInstance::reopenRequested, [] {
        std::puts("reopen");
        std::fflush(stdout);
    });
    std::puts("running");
    std::fflush(stdout);
    return application.exec();
}
