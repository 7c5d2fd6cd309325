// The window "Monitor…": the map of the active configuration polled on the
// virtual converter over TCP on loopback and on a pseudo-terminal; values by
// mnemonic, changes marked, exceptions in red with their reason, a write only
// after the confirmation, Stop, and the bad conditions said as they are.
#include "configfixture.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"

#include "core/lang/stringtable.h"
#include "core/modbus/slavesource.h"
#include "core/modbus/virtualconverter.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/simulate/monitorwindow.h"
#include "ui/simulate/trymapwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace ru;
using namespace ru::modbus;
using namespace ru::test;

namespace {

// Column indices of the monitor table used below: the decoded value, its hex form, and the state
// text where errors appear.
enum { ColValue = 4,
       ColHex = 5,
       ColState = 9 };

// Read rows 100, 101 and 103: two blocks, since 102 is a hole.
QByteArray mapSdo()
{
    // The monitor lists the three reads first, so the single write row 200 is table row 3.
    return sdoXmlRaw(QStringLiteral("<row Address=\"100\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Speed\"/>"
                                    "<row Address=\"101\" Add_DeviceNet_Hi=\"3\" Add_DeviceNet_Lo=\"0\" Mnemonic=\"Level\"/>"
                                    "<row Address=\"103\" Add_DeviceNet_Hi=\"0\" Add_DeviceNet_Lo=\"4\" Mnemonic=\"Temp\"/>"),
                     QStringLiteral("<row Address=\"200\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Cmd\"/>"));
}

// A cell without an item reads as an empty string, so missing cells compare as empty instead of
// dereferencing null.
QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *i = t->item(row, column);
    return i ? i->text() : QString();
}

// The program with the configuration active, the monitor opened from the
// main window, and the virtual converter serving the same map.
struct Bench {
    TempProgram p;
    MonitorWindow *w = nullptr;
    // Owned by the bench, so the converter goes away with it; open builds it from the same
    // configuration the monitor shows.
    std::unique_ptr<VirtualConverter> converter;
    QTableWidget *table = nullptr;

    // Returns false as soon as a file cannot be written or the monitor is not visible after the
    // click. Otherwise w and table are set, and the result is whether the configuration loaded.
    // The converter is built in either case.
    bool open()
    {
        const QString folder = p->state.projectsDir + QStringLiteral("/Plant");
        // No serial settings are passed, so the serial description the garbled case expects
        // follows from what parGenXml writes without them.
        if (!writeFile(folder + QStringLiteral("/ParGen.xml"), parGenXml({{"DN_NB_IN", "4"}, {"DN_NB_OUT", "2"}}))
            || !writeFile(folder + QStringLiteral("/sdo.xml"), mapSdo()))
            return false;
        p->state.activateProject(QStringLiteral("Plant"));
        QTest::mouseClick(child<PictureButton>(p->mainWindow, "Btn_Monitor"), Qt::LeftButton);
        w = p->mainWindow->monitorWindow();
        if (!w || !w->isVisible())
            return false;
        table = child<QTableWidget>(w, "Tbl_Monitor");
        SlaveSource source = loadConfigurationSlave(folder, false);
        converter = std::make_unique<VirtualConverter>(std::move(source.map));
        return source.ok;
    }

    // Starts on port 0 and returns the endpoint with the port actually used. It returns an empty
    // string when the converter fails to start, which callers check with isEmpty.
    QString serveTcp()
    {
        ServeSettings s;
        s.transport = Transport::Tcp;
        s.port = 0;
        if (!converter->start(s))
            return {};
        return converter->endpoint();
    }

    // Line index 1 is the host entry; index 0, used elsewhere, is a serial port. The timeout
    // defaults to 1000 ms, and the error cases pass 100 ms so failures appear within one test
    // wait.
    void pollTcp(const QString &endpoint, int timeoutMs = 1000)
    {
        child<QComboBox>(w, "CB_Line")->setCurrentIndex(1);
        child<QLineEdit>(w, "E_Host")->setText(endpoint);
        // Room between cycles for the test to change the converter.
        child<QSpinBox>(w, "SE_Interval")->setValue(300);
        child<QSpinBox>(w, "SE_Timeout")->setValue(timeoutMs);
    }
};

} // namespace

class MonitorTest : public QObject {
    Q_OBJECT

private slots:
    void pollsByTheMapsNames()
    {
        // The script answers the monitor's message boxes and records their texts, so the write
        // question can be refused and then confirmed.
        const MessageBoxScript boxes;
        Bench b;
        QVERIFY(b.open());
        QCOMPARE(b.w->windowTitle(), QStringLiteral("Monitor - Plant"));
        // Three read rows and one write row.
        QCOMPARE(b.table->rowCount(), 4);
        QCOMPARE(cell(b.table, 0, 3), QStringLiteral("Speed"));
        QCOMPARE(cell(b.table, 3, 0), QStringLiteral("Write"));
        QCOMPARE(cell(b.table, 3, 2), QStringLiteral("40201"));
        // Row 103 forms block 2 on its own because 102 is a hole; column 8 names the block.
        QCOMPARE(cell(b.table, 2, 8), QStringLiteral("2 (03: 103)"));
        const QString endpoint = b.serveTcp();
        QVERIFY(!endpoint.isEmpty());
        // Speed takes byte 1 as high and byte 2 as low, so 0x12 and 0x34 read as 0x1234 = 4660.
        // Level's high byte is byte 3, so 0x01 reads as 256.
        b.converter->setInputByte(1, 0x12);
        b.converter->setInputByte(2, 0x34);
        b.converter->setInputByte(3, 0x01);
        b.pollTcp(endpoint);
        // The spy is made before Start, so the first cycle cannot be missed.
        QSignalSpy cycles(b.w, &MonitorWindow::cycleShown);
        auto *startStop = child<QPushButton>(b.w, "Btn_Start_Stop");
        QTest::mouseClick(startStop, Qt::LeftButton);
        QVERIFY(b.w->polling());
        QCOMPARE(startStop->text(), QStringLiteral("Stop"));
        QVERIFY(cycles.wait(5000));
        QCOMPARE(cell(b.table, 0, ColValue), QStringLiteral("4660"));
        QCOMPARE(cell(b.table, 0, ColHex), QStringLiteral("0x1234"));
        QCOMPARE(cell(b.table, 1, ColValue), QStringLiteral("256"));
        QCOMPARE(cell(b.table, 0, ColState), QString());
        QVERIFY2(child<QLabel>(b.w, "L_Cycle")->text().startsWith(QStringLiteral("Cycle 1: ")), qPrintable(child<QLabel>(b.w, "L_Cycle")->text()));
        QVERIFY(child<QLabel>(b.w, "L_Cycle")->text().contains(QStringLiteral("the line's floor: ")));

        // A change is marked for the cycle that saw it, and only on its row.
        b.converter->setInputByte(3, 0x02);
        // Clearing before each wait makes it wait for a new cycle rather than one already
        // recorded.
        cycles.clear();
        QVERIFY(cycles.wait(5000));
        // 0x02 in byte 3 now gives 512.
        QCOMPARE(cell(b.table, 1, ColValue), QStringLiteral("512"));
        QCOMPARE(b.table->item(1, ColValue)->background().color(), QColor(255, 230, 120));
        QCOMPARE(b.table->item(1, ColValue)->toolTip(), QStringLiteral("changed since the cycle before"));
        QCOMPARE(b.table->item(0, ColValue)->background().style(), Qt::NoBrush);
        // One more cycle with no change removes the mark.
        cycles.clear();
        QVERIFY(cycles.wait(5000));
        QCOMPARE(b.table->item(1, ColValue)->background().style(), Qt::NoBrush);

        // An exception: the block's rows say which block and why, in red;
        // the other block is untouched.
        FaultPlan faults;
        // Only one answer is turned into exception 02, so the block that meets it shows the error
        // and a later cycle is answered normally.
        faults.remaining[FaultPlan::ExceptionAnswer] = 1;
        faults.exceptionCode = 0x02;
        // Between two cycles, so that the first block meets it.
        b.converter->setFaults(faults);
        QTRY_VERIFY(!cell(b.table, 0, ColState).isEmpty());
        QCOMPARE(cell(b.table, 0, ColState),
                 QStringLiteral("Block 1 (03: 100–101): exception 02: illegal data address: a register of the block is not in the converter's map"));
        // Both rows of block 1 carry the same text.
        QCOMPARE(cell(b.table, 1, ColState), cell(b.table, 0, ColState));
        QCOMPARE(b.table->item(0, ColState)->foreground().color(), QColor(200, 0, 0));
        QCOMPARE(cell(b.table, 2, ColState), QString());
        // The next cycle is answered again and clears it.
        QTRY_COMPARE(cell(b.table, 0, ColState), QString());

        // A write: refused at the question, nothing reaches the converter;
        // confirmed, the row's two output bytes take the value.
        auto *write = child<QPushButton>(b.w, "Btn_Write");
        // Row 0 is a read row, so Write stays disabled; row 3 is the write row.
        b.table->selectRow(0);
        QVERIFY(!write->isEnabled());
        b.table->selectRow(3);
        QVERIFY(write->isEnabled());
        // 261 is 0x0105. The question names the register, its 40201 form, the mnemonic, the unit
        // and the endpoint.
        const QString question = QStringLiteral("Write 261 (0x0105) to register 200 (40201, Cmd) of the converter at unit 1 at %1?").arg(endpoint);
        boxes.clear();
        boxes.answer(false);
        QVERIFY(!b.w->writeRow(3, 261));
        QCOMPARE(boxes.texts(), QStringList{question});
        // The 100 ms pause gives any write sent in spite of the refusal time to arrive before the
        // check that output 0 is still 0.
        QTest::qWait(100);
        QCOMPARE(b.converter->state().outputs[0], 0);
        // writeFinished carries a success flag as its first argument, checked below.
        QSignalSpy written(b.w, &MonitorWindow::writeFinished);
        boxes.clear();
        boxes.answer(true);
        QVERIFY(b.w->writeRow(3, 261));
        QCOMPARE(boxes.texts(), QStringList{question});
        QVERIFY(written.wait(5000));
        QCOMPARE(written.first().first().toBool(), true);
        // The high byte 0x01 lands in output 0 and the low byte 0x05 in output 1.
        QCOMPARE(b.converter->state().outputs[0], 1);
        QCOMPARE(b.converter->state().outputs[1], 5);
        QCOMPARE(child<QLabel>(b.w, "L_Write_Result")->text(), QStringLiteral("Wrote 261 (0x0105) to register 200 (40201, Cmd)."));
        // The write row shows the value written.
        QCOMPARE(cell(b.table, 3, ColValue), QStringLiteral("261"));

        // Stop: no request follows.
        QTest::mouseClick(startStop, Qt::LeftButton);
        QVERIFY(!b.w->polling());
        QCOMPARE(startStop->text(), QStringLiteral("Start"));
        QVERIFY(!write->isEnabled());
        QVERIFY(child<QLabel>(b.w, "L_Cycle")->text().startsWith(QStringLiteral("Not polling.")));
        // The pause lets a request already under way finish before the served count is taken.
        // After that, 200 ms must bring neither a cycle nor a new 03 request.
        QTest::qWait(50);
        const quint64 served = b.converter->counters().functions.at(0x03).requests;
        cycles.clear();
        QTest::qWait(200);
        QCOMPARE(cycles.size(), 0);
        QCOMPARE(b.converter->counters().functions.at(0x03).requests, served);
        // Stop raises no box of its own: the count stays at the one question counted since the
        // last clear.
        QCOMPARE(boxes.shown().size(), 1);
        b.converter->stop();
    }

    // What went wrong is said in the rows of each block, and the window
    // keeps answering while it waits.
    void saysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        // Where the expected text holds %1, the endpoint is put there. The other texts are
        // fragments the state cell must contain.
        QTest::newRow("wrong unit") << "unit" << "Block 1 (03: 100–101): no answer from unit 7 at %1 within 100 ms (2 tries)";
        QTest::newRow("nobody there") << "closed" << "Block 1 (03: 100–101): the line failed (unit 1 at %1): ";
        QTest::newRow("garbled") << "garbled" << "; 2 garbled frames: a wrong baud rate, parity or framing?";
        QTest::newRow("other slave") << "otherslave" << "; 2 answers came from slave ";
    }

    void saysWhatIsWrong()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        const MessageBoxScript boxes;
        Bench b;
        QVERIFY(b.open());
        QString endpoint;
        // TCP cases are a wrong unit on a live converter, or a stopped converter, so connecting to
        // its endpoint fails.
        if (how == QLatin1String("unit") || how == QLatin1String("closed")) {
            endpoint = b.serveTcp();
            QVERIFY(!endpoint.isEmpty());
            if (how == QLatin1String("closed"))
                b.converter->stop(); // the port it had is free now
            b.pollTcp(endpoint, 100);
            if (how == QLatin1String("unit"))
                child<QSpinBox>(b.w, "SE_Slave")->setValue(7);
        } else {
            // Serial cases run on the converter's pseudo-terminal with a fault applied to its
            // answers.
            ServeSettings s;
            s.transport = Transport::Pty;
            QVERIFY(b.converter->start(s));
            FaultPlan faults;
            const int kind = how == QLatin1String("garbled") ? FaultPlan::BadChecksum : FaultPlan::WrongAddress;
            // The remaining count is -1 rather than a number. The expected "2 garbled frames" and
            // "2 answers" show that both tries of the block met the fault.
            faults.remaining[kind] = -1;
            b.converter->setFaults(faults);
            child<QComboBox>(b.w, "CB_Line")->setCurrentIndex(0);
            // A port the system does not list, given by its path.
            child<QComboBox>(b.w, "CB_Port")->setEditText(b.converter->endpoint());
            child<QSpinBox>(b.w, "SE_Timeout")->setValue(100);
            endpoint = b.converter->endpoint();
        }
        QSignalSpy cycles(b.w, &MonitorWindow::cycleShown);
        // Start returns an empty string when polling begins; the faults show only in the rows.
        QCOMPARE(b.w->start(), QString());
        QVERIFY(cycles.wait(5000));
        const QString state = cell(b.table, 0, ColState);
        // The endpoint is substituted only where the expected text holds %.
        QVERIFY2(state.contains(expected.contains(u'%') ? expected.arg(endpoint) : expected), qPrintable(state));
        QCOMPARE(b.table->item(0, ColState)->foreground().color(), QColor(200, 0, 0));
        // A garbled answer is also reported as no answer on the serial line, naming its speed,
        // parity and framing.
        if (how == QLatin1String("garbled"))
            QVERIFY2(state.contains(QStringLiteral("no answer from slave 1 on %1, 9600 bit/s, parity ODD, RTU within 100 ms (2 tries)").arg(endpoint)), qPrintable(state));
        // Two blocks times two tries make the four requests, none of them answered; the closed
        // case is left out of this check.
        if (how != QLatin1String("closed"))
            QVERIFY2(child<QLabel>(b.w, "L_Counters")->text().startsWith(QStringLiteral("Requests 4, answers 0")),
                     qPrintable(child<QLabel>(b.w, "L_Counters")->text()));
        // Errors met while polling go to the table, never to a message box.
        QVERIFY(boxes.shown().isEmpty());
        b.w->stop();
        b.converter->stop();
    }

    // Each language with the decimal separator its times must use.
    void timesInTheLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("point");
        QTest::newRow("English") << "English" << ".";
        QTest::newRow("Deutsch") << "Deutsch" << ",";
        QTest::newRow("Italiano") << "Italiano" << ",";
        QTest::newRow("Français") << "Français" << ",";
        QTest::newRow("Español") << "Español" << ",";
    }

    // The monitor's floor of a cycle, the try-out window's floor of the
    // master's cycle and its line time of a request: decimals as the
    // chosen language writes them.
    void timesInTheLanguage()
    {
        QFETCH(QString, name);
        QFETCH(QString, point);
        Bench b;
        // Languages are read from the source tree's lang folder. loadLanguage returns the name it
        // loaded, which must be the one asked for.
        b.p->state.sharedLanguageDir = qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang");
        QCOMPARE(b.p->state.loadLanguage(name), name);
        QVERIFY(b.open());
        QTest::mouseClick(child<PictureButton>(b.p->mainWindow, "Btn_Try_Map"), Qt::LeftButton);
        TryMapWindow *t = b.p->mainWindow->tryMapWindow();
        QVERIFY(t && t->isVisible());
        // Captures the character between the digits of the first decimal number. When there is
        // none, the lambda returns a text quoting the label, so the failed comparison shows what
        // was there.
        const QRegularExpression decimal(QStringLiteral("\\d+([.,])\\d+"));
        const auto separator = [&decimal](const QString &text) {
            const QRegularExpressionMatch m = decimal.match(text);
            return m.hasMatch() ? m.captured(1) : QStringLiteral("none in \"%1\"").arg(text);
        };
        QCOMPARE(separator(child<QLabel>(b.w, "L_Cycle")->text()), point);
        QCOMPARE(separator(child<QLabel>(t, "L_Coverage_Cycle")->text()), point);
        // Column 7 of the first map row holds the line time of a request.
        QCOMPARE(separator(cell(child<QTableWidget>(t, "Tbl_Map"), 0, 7)), point);
    }

    void refusesWhatCannotBePolled_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        // 99999 is over 65535, and ":502" has no host. An empty serial entry and a path that
        // cannot be opened complete the cases.
        QTest::newRow("port out of range") << 1 << "localhost:99999" << "localhost:99999 is not a host[:port] (port 1 to 65535).";
        QTest::newRow("no host") << 1 << ":502" << ":502 is not a host[:port] (port 1 to 65535).";
        QTest::newRow("no port") << 0 << "" << "Choose a serial port or enter its path.";
        QTest::newRow("no such port") << 0 << "/nonexistent/ttyX" << "Cannot open /nonexistent/ttyX: ";
    }

    void refusesWhatCannotBePolled()
    {
        QFETCH(int, line);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        const MessageBoxScript boxes;
        Bench b;
        QVERIFY(b.open());
        child<QComboBox>(b.w, "CB_Line")->setCurrentIndex(line);
        if (line == 1)
            child<QLineEdit>(b.w, "E_Host")->setText(where);
        else
            child<QComboBox>(b.w, "CB_Port")->setEditText(where);
        // start returns the error text. The same text must appear in one message box and in the
        // cycle label, and polling must not begin.
        const QString error = b.w->start();
        // startsWith because "Cannot open" is followed by the system's reason.
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QCOMPARE(boxes.texts(), QStringList{error});
        QVERIFY(!b.w->polling());
        QCOMPARE(child<QLabel>(b.w, "L_Cycle")->text(), error);
    }
};

QTEST_MAIN(MonitorTest)
#include "tst_monitor.moc"
