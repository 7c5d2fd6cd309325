// Every window on a small screen at a scale factor (RU_SCREEN "1366x768",
// RU_SCALE "2"): never larger than the screen's free area, OK and Cancel
// on screen and not scrolled or cut away.
#include "messageboxscript.h"
#include "everywindow.h"

#include "ui/kit/messagebox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryFile>

using namespace ru;
using namespace ru::test;

namespace {

// The screen asked for, on the offscreen platform: set up before main()
// makes the application, and kept while the program runs.
struct ScreenFromEnvironment {
    QTemporaryFile config{QDir::tempPath() + QStringLiteral("/ru-screen-XXXXXX.json")};
    ScreenFromEnvironment()
    {
        const QByteArray size = qgetenv("RU_SCREEN").isEmpty() ? QByteArray("1366x768") : qgetenv("RU_SCREEN");
        const QList<QByteArray> wh = size.split('x');
        if (!config.open())
            qFatal("cannot write the offscreen screen configuration");
        config.write(QStringLiteral("{\"screens\":[{\"name\":\"laptop\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                                    "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                         .arg(QString::fromLatin1(wh.value(0)), QString::fromLatin1(wh.value(1)))
                         .toUtf8());
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
        if (!qgetenv("RU_SCALE").isEmpty())
            qputenv("QT_SCALE_FACTOR", qgetenv("RU_SCALE"));
    }
};
const ScreenFromEnvironment screen;

} // namespace

class TestWindowScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsTheScreen_data();
    void fitsTheScreen();
};

void TestWindowScreen::fitsTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("longTexts");
    for (bool longTexts : {false, true}) {
        for (const WindowCase &w : everyWindow())
            QTest::addRow("%s, %s", w.objectName, longTexts ? "60 % longer" : "English")
                << QString::fromLatin1(w.objectName) << longTexts;
    }
}

void TestWindowScreen::fitsTheScreen()
{
    QFETCH(QString, window);
    QFETCH(bool, longTexts);
    const MessageBoxScript boxes; // a window that asks on opening is answered, never waits
    EveryWindowProgram p(longTexts);
    QWidget *w = p.open(window);
    QVERIFY(w);
    settle();
    const QRect avail = w->screen()->availableGeometry();
    QStringList faults;
    if (!avail.contains(w->frameGeometry()))
        faults << QStringLiteral("window %1 beyond the screen %2")
                      .arg(QDebug::toString(w->frameGeometry()), QDebug::toString(avail));
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        // OK and Cancel above all, but no button may be out of reach.
        if (b->window() != w || !b->isVisibleTo(w) || b->objectName().isEmpty()
            || qobject_cast<QAbstractItemView *>(b->parentWidget()))
            continue;
        // Inside an area that scrolls: reachable when the area itself is.
        QWidget *reach = b;
        for (QWidget *up = b->parentWidget(); up && up != w; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                if (!area->widget()->rect().contains(QRect(b->mapTo(area->widget(), QPoint(0, 0)), b->size())))
                    faults << QStringLiteral("%1 outside its scrolling area").arg(b->objectName());
                reach = area;
            }
        }
        const QRect inWindow(reach->mapTo(w, QPoint(0, 0)), reach->size());
        // Cut by no parent on the way (a scrolled-away part is cut too).
        QRect shown = inWindow;
        for (QWidget *up = reach->parentWidget(); up && up != w; up = up->parentWidget())
            shown &= QRect(up->mapTo(w, QPoint(0, 0)), up->size());
        const QRect global(w->mapToGlobal(inWindow.topLeft()), inWindow.size());
        if (shown != inWindow || !w->rect().contains(inWindow) || !avail.contains(global))
            faults << QStringLiteral("%1 not on screen").arg(b->objectName());
    }
    w->hide();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestWindowScreen)

#include "tst_windowscreen.moc"
