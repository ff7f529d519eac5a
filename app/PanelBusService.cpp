/*
 * Exposes one method on the session bus and turns a call to it into the showPanelRequested signal.
 * publish() sets this up in two steps and takes the first one back when the second fails, so a
 * failed call leaves nothing exported.
 */
#include "app/PanelBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

PanelBusService::PanelBusService(QObject* parent)
    : QObject(parent)
{
}

bool PanelBusService::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("show-panel: no session bus, only `sorvel --show-panel` opens the panel");
        return false;
    }
    // Exported before the name is claimed, so a caller that finds the name finds the object too.
    if (!bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
        qWarning("show-panel: the object %s is taken on the session bus", objectPath);
        return false;
    }
    // One copy per user runs; a name still held belongs to a copy on another display, which
    // keeps it.
    if (!bus.registerService(QLatin1String(serviceName))) {
        qWarning("show-panel: the bus name %s is held by another process: %s", serviceName,
                 qPrintable(bus.lastError().message()));
        bus.unregisterObject(QLatin1String(objectPath));
        return false;
    }
    return true;
}

void PanelBusService::ShowPanel() { emit showPanelRequested(); }
