#pragma once

#include "PanelFixture.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

// The panel's views as a user sees them: the panel shown on the offscreen platform, its items
// found by object name.
class ViewTest : public PanelTest {
public:
    void openShown(const QList<ClipItem>& entries, const QList<std::pair<QUuid, QByteArray>>& rtf = {})
    {
        open(entries, rtf);
        controller->show();
        ASSERT_TRUE(root());
        ASSERT_TRUE(testsupport::waitFor([&] { return controller->panel()->isExposed(); }));
        settle();
    }

    QQuickItem* root() const { return controller->panel()->rootObject(); }

    // Lets bindings, layout and the list views' polish run. A window's update request is
    // answered at once in these tests (QT_QPA_UPDATE_IDLE_TIME=0), so a few turns of the event
    // loop do it and no time has to pass.
    void settle() const
    {
        QQuickWindow* window = root() ? root()->window() : nullptr;
        for (int turn = 0; turn < 3; ++turn) {
            if (window)
                window->update();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            out.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, out);
    }
    static QList<QQuickItem*> all(QQuickItem* under, const QString& name)
    {
        QList<QQuickItem*> out;
        collect(under, name, out);
        return out;
    }
    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const
    {
        const QList<QQuickItem*> found = all(under ? under : root(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString textOf(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* found = item(name, under);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    bool shown(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* found = item(name, under);
        return found && found->isVisible();
    }

    QQuickItem* column(PanelController::Column c) const
    {
        return item(c == PanelController::Column::recent ? QStringLiteral("recentColumn") : QStringLiteral("pinnedColumn"));
    }
    // The built rows of a column, by their position.
    QList<QQuickItem*> rows(PanelController::Column c) const
    {
        QList<QQuickItem*> out = all(column(c), QStringLiteral("clipRow"));
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return out;
    }
};
