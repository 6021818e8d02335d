#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTextStream(stdout) << "Tandrel 1.1.0.630\n";
    return 0;
}
