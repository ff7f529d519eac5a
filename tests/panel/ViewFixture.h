#pragma once

#include "PanelFixture.h"

#include <QQuickItem>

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

    // Lets bindings, layout and the list views' polish run.
    void settle() const
    {
        testsupport::spin(20);
        if (root() && root()->window())
            QMetaObject::invokeMethod(root()->window(), "update");
        testsupport::spin(20);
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
