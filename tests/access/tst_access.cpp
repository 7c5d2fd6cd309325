// One executable for the access map: the widget-free parts, then the grid
// and the editor.
#include <QApplication>

int runAccessCoreTests(int argc, char **argv);
int runAccessGuiTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runAccessCoreTests(argc, argv) | runAccessGuiTests(argc, argv);
}
