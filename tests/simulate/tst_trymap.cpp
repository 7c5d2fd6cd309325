// The window "Try the map…": opened from the main window, refusing what
// cannot be served, and its tables following a libmodbus client's requests.
#include "configfixture.h"
#include "modbusclient.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"

#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/simulate/trymapwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QLocale>
#include <QtTest>

using namespace ru;
using namespace ru::modbus;
using namespace ru::test;

namespace {

QByteArray mapSdo()
{
    return sdoXmlRaw(QStringLiteral("<row Address=\"100\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Speed\"/>"
                                    "<row Address=\"101\" Add_DeviceNet_Hi=\"3\" Add_DeviceNet_Lo=\"0\" Mnemonic=\"Level\"/>"),
                     QStringLiteral("<row Address=\"200\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Cmd\"/>"));
}

// A configuration in the program's PROJECTS folder, made active.
void makeActive(TempProgram &p, const QString &name, const ElementChanges &changes = {})
{
    ElementChanges all = {{"DN_NB_IN", "4"}, {"DN_NB_OUT", "2"}};
    // The configuration has 4 input bytes and 2 output bytes, and the caller's changes are added
    // after these two entries.
    all += changes;
    const QString folder = p->state.projectsDir + u'/' + name;
    QVERIFY(writeFile(folder + QStringLiteral("/ParGen.xml"), parGenXml(all)));
    QVERIFY(writeFile(folder + QStringLiteral("/sdo.xml"), mapSdo()));
    p->state.activateProject(name);
}

QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *i = t->item(row, column);
    return i ? i->text() : QString();
}

} // namespace

class TryMapTest : public QObject {
    Q_OBJECT

private slots:
    void needsAConfiguration()
    {
        const MessageBoxScript boxes;
        TempProgram p;
        p->mainWindow->show();
        QTest::mouseClick(child<PictureButton>(p->mainWindow, "Btn_Try_Map"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Error! Project not Valid")});
        QCOMPARE(p->mainWindow->tryMapWindow(), nullptr);
    }

    void buttonFitsTheLayout()
    {
        TempProgram p;
        auto *b = child<PictureButton>(p->mainWindow, "Btn_Try_Map");
        QCOMPARE(b->text(), QStringLiteral("Try the map…"));
        QVERIFY(p->mainWindow->rect().contains(b->geometry()));
        for (auto *other : p->mainWindow->findChildren<QWidget *>())
            if (other != b && other->parent() == p->mainWindow.get() && other->isVisibleTo(p->mainWindow.get()))
                QVERIFY2(!other->geometry().intersects(b->geometry()), qPrintable(other->objectName()));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Binary") << "Ser_Prot"
                                << "3" << QList<bool>{} << false << "which is not Modbus";
        QTest::newRow("failing checks, not served") << "Ser_ID"
                                                    << "0" << QList<bool>{false} << false
                                                    << "The configuration fails the checks:";
        QTest::newRow("failing checks, served anyway") << "Ser_ID"
                                                       << "0" << QList<bool>{true} << true
                                                       << "Serve it anyway";
    }

    void refusals()
    {
        QFETCH(QString, element);
        QFETCH(QString, value);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, opened);
        QFETCH(QString, shown);
        const MessageBoxScript boxes(answers);
        TempProgram p;
        makeActive(p, QStringLiteral("Plant"), {{element, value}});
        p->mainWindow->tryMap();
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.texts().first().contains(shown), qPrintable(boxes.texts().first()));
        QCOMPARE(p->mainWindow->tryMapWindow()->isVisible(), opened);
    }

    void tablesFollowRequests()
    {
        TempProgram p;
        makeActive(p, QStringLiteral("Plant"));
        QTest::mouseClick(child<PictureButton>(p->mainWindow, "Btn_Try_Map"), Qt::LeftButton);
        TryMapWindow *w = p->mainWindow->tryMapWindow();
        QVERIFY(w && w->isVisible());
        child<QComboBox>(w, "CB_Transport")->setCurrentIndex(2);
        // Index 2 picks the TCP transport and port 0 lets the system choose one, so the client
        // reads the real port from the text after the last colon of the endpoint.
        child<QSpinBox>(w, "SE_Port")->setValue(0);
        QCOMPARE(w->start(), QString());
        // An empty string from start means the converter is serving.
        VirtualConverter *vc = w->converter();
        Client c;
        QVERIFY(c.tcp(vc->endpoint().section(u':', -1).toInt()));

        // A write shows in the output bytes, marked, in the map and the log.
        QCOMPARE(c.write(200, {0xABCD}).rc, 1);
        auto *outputs = child<QTableWidget>(w, "Tbl_Outputs");
        // The tables refresh after the request arrives, so the first check waits.
        QTRY_COMPARE(cell(outputs, 0, 1), QStringLiteral("AB"));
        QCOMPARE(cell(outputs, 1, 1), QStringLiteral("CD"));
        QVERIFY(outputs->item(0, 1)->background() != QBrush());
        auto *map = child<QTableWidget>(w, "Tbl_Map");
        // Map rows come in sheet order, read rows before the write row, so Cmd is row 2.
        QCOMPARE(cell(map, 2, 5), QStringLiteral("Cmd"));
        QCOMPARE(cell(map, 2, 6), QString::number(0xABCD));
        auto *log = child<QTableWidget>(w, "Tbl_Log");
        QCOMPARE(log->rowCount(), 1);
        QVERIFY(cell(log, 0, 3).startsWith(QStringLiteral("write single register (06)")));
        QCOMPARE(cell(log, 0, 4), QStringLiteral("register 200 → output bytes 1 (high), 2 (low)"));

        // Input bytes typed in hex, and a read row's value typed by Mnemonic.
        auto *inputs = child<QTableWidget>(w, "Tbl_Inputs");
        inputs->item(2, 1)->setText(QStringLiteral("7f"));
        // An edited byte reaches the converter state at once; Level uses byte 3 as its high byte
        // only, so 0x7F there gives Level 0x7F00 = 32512.
        QCOMPARE(quint8(vc->state().inputs[2]), quint8(0x7F));
        QCOMPARE(cell(map, 1, 5), QStringLiteral("Level"));
        QCOMPARE(cell(map, 1, 6), QString::number(0x7F00));
        // A value typed in the map is split across its Hi and Lo bytes, so Speed 0x1234 becomes
        // input bytes 1 and 2 as 12 and 34.
        map->item(0, 6)->setText(QStringLiteral("0x1234"));
        QCOMPARE(vc->state().inputs.left(2).toHex(), QByteArray("1234"));
        QTRY_COMPARE(cell(inputs, 0, 1), QStringLiteral("12"));
        inputs->item(3, 1)->setText(QStringLiteral("not a byte"));
        // Text that is not a byte leaves the cell showing 00, the byte's value.
        QCOMPARE(cell(inputs, 3, 1), QStringLiteral("00"));
        child<QComboBox>(w, "CB_Format")->setCurrentIndex(2);
        // Format index 2 shows bytes in binary, 0x7F as 01111111.
        QCOMPARE(cell(inputs, 2, 1), QStringLiteral("01111111"));

        const Call r = c.read(3, 100, 2);
        // Reading two registers from 100 returns Speed and Level as set above, while register 102
        // is outside the map and draws an illegal data address exception.
        QCOMPARE(r.values, (std::vector<uint16_t>{0x1234, 0x7F00}));
        QCOMPARE(c.read(3, 102, 1).error, EMBXILADD);
        auto *counters = child<QTableWidget>(w, "Tbl_Counters");
        // The second read may reach the window a refresh after the first.
        QTRY_COMPARE(cell(counters, 0, 1), QStringLiteral("2"));
        // The row for function 03 counts both reads, and its third column reads 1, matching the
        // one refused read.
        QCOMPARE(cell(counters, 0, 0), QStringLiteral("03 (read holding registers)"));
        QCOMPARE(cell(counters, 0, 2), QStringLiteral("1"));
        QTRY_COMPARE(cell(log, 2, 5), QStringLiteral("exception 02: register 102 is not in the map"));

        // A fault for one request: seen by the client, then off by itself.
        auto *noAnswer = child<QCheckBox>(w, "CHK_Fault_No_Answer");
        child<QSpinBox>(w, "SE_Fault_No_Answer_Count")->setValue(1);
        // With a count of 1 the no-answer fault drops one request and then clears its checkbox, so
        // the next read is answered again.
        noAnswer->setChecked(true);
        QCOMPARE(c.read(3, 100, 1).error, ETIMEDOUT);
        QVERIFY(!noAnswer->isChecked());
        QCOMPARE(c.read(3, 100, 1).rc, 1);

        // The log as CSV through the atomic writer.
        const QString csv = p.dir.filePath(QStringLiteral("log.csv"));
        // The file starts with the header row, and every row, the header included, ends in CRLF,
        // giving one more line than the log has rows.
        QVERIFY(w->exportLog(csv));
        const QByteArray text = readFile(csv);
        QVERIFY(text.startsWith(
            "\xEF\xBB\xBF"
            "Time,From,Frame,Request,Mapping,Answer\r\n"));
        QCOMPARE(text.count("\r\n"), 1 + log->rowCount());
        QVERIFY(text.contains("\"register 200 → output bytes 1 (high), 2 (low)\"") || text.contains("register 200 → output bytes 1 (high)"));

        w->close();
        // Closing the window stops its converter.
        QVERIFY(!vc->isRunning());
    }

    // The window serves at the line's pace unless told otherwise, and shows
    // what one request of each block takes on the line as configured or
    // as chosen.
    void lineTimes()
    {
        TempProgram p;
        makeActive(p, QStringLiteral("Plant"));
        p->mainWindow->tryMap();
        TryMapWindow *w = p->mainWindow->tryMapWindow();
        QVERIFY(w && w->isVisible());
        QVERIFY(child<QCheckBox>(w, "CHK_Line_Rate")->isChecked());
        const SlaveMap &m = w->converter()->map();
        auto ms = [&m](int baud, qsizetype request, qsizetype answer) {
            // Gives the expected exchange time for the map's data bits and parity, formatted in
            // milliseconds to one decimal in the current locale, as the window shows it.
            const qint64 ns = exchangeNs(lineTiming(baud, m.dataBits, m.parity != Parity::None), m.framing, request, answer);
            return QLocale().toString(double(ns) / 1e6, 'f', 1);
        };
        auto *map = child<QTableWidget>(w, "Tbl_Map");
        QCOMPARE(cell(map, 0, 7), ms(m.baud, 5, 2 + 2 * 2) + QStringLiteral(" ms for registers 100 to 101"));
        // The read block carries a 5-byte request and a 6-byte answer (2 + 2 × 2 for two
        // registers); the block's time is shown only on its first row, so Level's row is empty.
        QCOMPARE(cell(map, 1, 7), QString());
        QCOMPARE(cell(map, 2, 7), ms(m.baud, 6 + 2, 5) + QStringLiteral(" ms for registers 200 to 200"));
        // The write block of one register has an 8-byte request (6 + 2) and a 5-byte answer.
        auto *baud = child<QComboBox>(w, "CB_Baud");
        baud->setCurrentIndex(baud->findText(QStringLiteral("1200")));
        // Choosing 1200 baud recomputes the shown time with that rate in place of the configured
        // one.
        QCOMPARE(cell(map, 0, 7), ms(1200, 5, 2 + 2 * 2) + QStringLiteral(" ms for registers 100 to 101"));

        // Paced over TCP too: a read takes at least what the line needs.
        child<QComboBox>(w, "CB_Transport")->setCurrentIndex(2);
        child<QSpinBox>(w, "SE_Port")->setValue(0);
        QCOMPARE(w->start(), QString());
        Client c;
        QVERIFY(c.tcp(w->converter()->endpoint().section(u':', -1).toInt()));
        QElapsedTimer t;
        t.start();
        QCOMPARE(c.read(3, 100, 2).rc, 2);
        QVERIFY(t.nsecsElapsed() >= exchangeNs(lineTiming(m.baud, m.dataBits, m.parity != Parity::None), m.framing, 5, 6) * 95 / 100);
        // The read must take at least 95 % of the time the configured line needs for a 5-byte
        // request and a 6-byte answer, leaving a margin for timer slack.
        w->close();
    }
};

QTEST_MAIN(TryMapTest)
#include "tst_trymap.moc"
