// One executable for the communication parameters: the file and the checks
// without widgets, then the window.
#include <QApplication>

int runParGenCoreTests(int argc, char **argv);
int runParGenWindowTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runParGenCoreTests(argc, argv) | runParGenWindowTests(argc, argv);
}
