// The yardstick of the start-up benchmark: the least a Qt Widgets program
// shows, a window with a label and a button.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Start-up yardstick"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A window that draws text"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Close"), &window));
    QObject::connect(layout->itemAt(1)->widget(), SIGNAL(clicked()), &window, SLOT(close()));
    window.show();
    return app.exec();
}
