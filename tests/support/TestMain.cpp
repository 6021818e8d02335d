#include <QCoreApplication>

#include <gtest/gtest.h>

// The tests run on the main thread of a Qt application, so that code that hands work to the
// main thread's event loop can be driven with QCoreApplication::processEvents.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
