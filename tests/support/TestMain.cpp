#include <QApplication>

#include <gtest/gtest.h>

// Tests run inside a QApplication so that timers, queued calls, images and widgets work; the
// offscreen platform keeps them off any display unless a test asks for one.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
