/*
 * Retires an older bundle of the same program in two independent steps, both working through the
 * platform interface. quitOldApp() ends running copies and waits a limited time for them; finish()
 * renews the login item and then deals with the bundle on disk. Neither does anything when this
 * program itself runs from a bundle with the old name.
 */
#include "app/Rebrand.h"

#include "brand/AppInfo.h"
#include "platform/Platform.h"
#include "store/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace Rebrand {

namespace {

// cleanPath() drops a trailing slash first: fileName() of "/Applications/Tavrilo.app/" would
// otherwise be empty and never match.
bool endsInOldName(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName() == QLatin1String(oldBundleName);
}

// The program itself still carries the old name: nothing is to be migrated from it.
bool runsAsOldApp(platform::Workspace& workspace) { return endsInOldName(workspace.ownBundlePath()); }

} // namespace

void quitOldApp(platform::Platform& platform, int waitMs)
{
    platform::Workspace& workspace = platform.workspace();
    if (runsAsOldApp(workspace))
        return;
    const QString identifier = workspace.ownBundleIdentifier();
    if (identifier.isEmpty())
        return;

    // The identifier alone would also match this process, so a copy counts only when its process
    // id differs and its bundle path is known and ends in the old name.
    QList<platform::RunningApplication> old;
    for (const platform::RunningApplication& application : workspace.runningApplications(identifier))
        if (application.processId != workspace.ownProcessId() && application.bundlePath
            && endsInOldName(*application.bundlePath))
            old.append(application);
    if (old.isEmpty())
        return;

    for (const platform::RunningApplication& application : old)
        workspace.terminate(application);

    // A monotonic deadline: a wall-clock jump must neither cut the wait short nor stretch it.
    QElapsedTimer elapsed;
    elapsed.start();
    const auto anyLeft = [&] {
        for (const platform::RunningApplication& application : old)
            if (!workspace.isTerminated(application))
                return true;
        return false;
    };
    // Looks again about every 100 ms, running a nested event loop in between. The limit is checked
    // only between rounds, so the wait can overrun waitMs by about one round.
    while (anyLeft() && elapsed.elapsed() < waitMs) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void finish(platform::Platform& platform)
{
    platform::Workspace& workspace = platform.workspace();
    Preferences preferences(platform.defaults());
    if (runsAsOldApp(workspace))
        return;
    // Returns without setting the flag below, so a later start looks again.
    if (!preferences.didFirstLaunch())
        return;
    if (preferences.didRebrandToSorvel())
        return;
    // Set before the work, so the question is not repeated when the user keeps the old program or
    // the move to the Trash fails.
    preferences.setDidRebrandToSorvel();

    const platform::LoginItemStatus status = platform.loginItem().status();
    platform.log().info(QStringLiteral("rebrand: login item status=%1").arg(static_cast<int>(status)));
    if (status == platform::LoginItemStatus::enabled || status == platform::LoginItemStatus::notFound)
        platform.loginItem().registerItem(); // renews the entry so it starts this program; errors ignored

    const QString oldBundle = QDir(QLatin1String(oldBundleFolder)).filePath(QLatin1String(oldBundleName));
    // Another application that merely sits under the old name has a different identifier and is
    // left alone.
    if (workspace.bundleIdentifier(oldBundle) != workspace.ownBundleIdentifier())
        return;

    workspace.activateSelf();
    platform::Alert alert;
    alert.message = QStringLiteral("Tavrilo가 ") + AppInfo::name() + QStringLiteral("으로 바뀌었습니다");
    alert.informative = QStringLiteral("기록과 설정은 그대로 이어집니다.\n"
                                       "이전 Tavrilo 앱은 이제 필요 없습니다. 휴지통으로 옮기시겠습니까?");
    alert.buttons = { QStringLiteral("휴지통으로 옮기기"), QStringLiteral("그대로 두기") };
    if (platform.dialogs().run(alert) != platform::alertFirstButton)
        return;
    if (const std::optional<QString> error = workspace.moveToTrash(oldBundle))
        platform.log().error(QStringLiteral("rebrand: ") + *error);
}

} // namespace Rebrand
