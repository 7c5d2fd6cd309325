// One executable for options, version check and about: the version check
// first, then the windows.
#include <QApplication>

int runVersionCheckTests(int argc, char **argv);
int runOptionsGuiTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runVersionCheckTests(argc, argv) | runOptionsGuiTests(argc, argv);
}
