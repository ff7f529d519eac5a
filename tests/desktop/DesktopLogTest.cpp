#include "platform/desktop/DesktopLog.h"

#include <QList>

#include <gtest/gtest.h>

using platform::DesktopLog;

namespace {

struct Line {
    QtMsgType type;
    QString category;
    QString message;
};
QList<Line> captured;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    captured.append({ type, QString::fromUtf8(context.category), message });
}

} // namespace

// Guards against lines reaching the log under another category or level than the one a reader
// filters on, or with Qt's quoting added around the filled-in text.
TEST(DesktopLogTest, LinesGoToTheAppCategoryAtTheirLevel)
{
    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    DesktopLog log;
    log.info(QStringLiteral("start: accessibility trusted=true"));
    log.error(QStringLiteral("could not save %1: \"quoted\" 한글").arg(QStringLiteral("item")));
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured.size(), 2);
    EXPECT_EQ(captured[0].type, QtInfoMsg);
    EXPECT_EQ(captured[0].category, QStringLiteral("com.tavrilo.app"));
    EXPECT_EQ(captured[0].message, QStringLiteral("start: accessibility trusted=true"));
    EXPECT_EQ(captured[1].type, QtCriticalMsg);
    EXPECT_EQ(captured[1].category, QStringLiteral("com.tavrilo.app"));
    EXPECT_EQ(captured[1].message, QStringLiteral("could not save item: \"quoted\" 한글"));
}
