#include <QApplication>

#include <gtest/gtest.h>

// The main of the GUI tests: a QApplication with the real widgets. The tests run on the offscreen
// platform unless the caller chose another one (to watch them on a desktop).
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
