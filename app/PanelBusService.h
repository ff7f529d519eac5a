#pragma once

#include <QObject>

// The running copy's own name on the session bus, so that a desktop's shortcut settings, a
// script or a key daemon can open the panel without starting the program again:
//
//   gdbus call --session --dest com.tavrilo.app --object-path /com/tavrilo/app --method com.tavrilo.app.ShowPanel
//
// ShowPanel opens the panel, or closes it when it is open, as `sorvel --show-panel` does. The
// session bus is the user's own; the call carries nothing the program reads.
class PanelBusService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tavrilo.app")

public:
    static constexpr const char* serviceName = "com.tavrilo.app";
    static constexpr const char* objectPath = "/com/tavrilo/app";

    explicit PanelBusService(QObject* parent = nullptr);

    // Takes the name and exports the method on the session bus; false (with a log line) when
    // there is no bus or another process holds the name.
    bool publish();

public slots:
    Q_SCRIPTABLE void ShowPanel();

signals:
    void showPanelRequested();
};
