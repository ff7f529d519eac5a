#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

// Tests run inside a QApplication so that timers, queued calls, images and widgets work; the
// offscreen platform keeps them off any display unless a test asks for one.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program's main() does, once QApplication has set the locale from the environment:
    // text recognition reads its data files in the C locale's numbers.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
