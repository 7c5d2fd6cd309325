// The Coverage tab of "Try the map…": a libmodbus master polls part of the
// map and errs; the tab lists the rows it never touched, the refusals by
// kind and its cycle, in the configurator's language.
#include "configfixture.h"
#include "modbusclient.h"
#include "programfixture.h"
#include "testutil.h"

#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/simulate/trymapwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace ru;
using namespace ru::modbus;
using namespace ru::test;

namespace {

QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *i = t->item(row, column);
    return i ? i->text() : QString();
}

} // namespace

class CoverageTabTest : public QObject {
    Q_OBJECT

private slots:
    void followsAMaster()
    {
        TempProgram p;
        const QString folder = p->state.projectsDir + QStringLiteral("/Plant");
        // The line settings written here fix the floor of the master's cycle that is checked
        // below.
        QVERIFY(writeFile(folder + QStringLiteral("/ParGen.xml"), parGenXml({{"DN_NB_IN", "4"}, {"DN_NB_OUT", "2"}, {"Ser_Baud", "4"}, {"Ser_Par", "0"}})));
        // Two read rows, 100 and 101, and one write row, 200; the never-touched table starts with
        // all three.
        QVERIFY(writeFile(folder + QStringLiteral("/sdo.xml"),
                          sdoXmlRaw(QStringLiteral("<row Address=\"100\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Speed\"/>"
                                                   "<row Address=\"101\" Add_DeviceNet_Hi=\"3\" Add_DeviceNet_Lo=\"0\" Mnemonic=\"Level\"/>"),
                                    QStringLiteral("<row Address=\"200\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Cmd\"/>"))));
        p->state.activateProject(QStringLiteral("Plant"));
        QTest::mouseClick(child<PictureButton>(p->mainWindow, "Btn_Try_Map"), Qt::LeftButton);
        TryMapWindow *w = p->mainWindow->tryMapWindow();
        QVERIFY(w && w->isVisible());
        auto *tabs = child<QTabWidget>(w, "Tab_Views");
        QWidget *tab = child<QWidget>(w, "Tab_Coverage");
        QCOMPARE(tabs->tabText(tabs->indexOf(tab)), QStringLiteral("Coverage"));
        auto *never = child<QTableWidget>(w, "Tbl_Never_Touched");
        auto *refused = child<QTableWidget>(w, "Tbl_Refused");
        // At 19,200 bit/s, 17 characters of 11 bits plus two silences of 38.5 bits are 187 + 77 =
        // 264 bits, and 264 / 19200 s gives the 13.75 ms floor expected below.
        auto *cycle = child<QLabel>(w, "L_Coverage_Cycle");
        // 19,200 bit/s 8N2 (two stop bits without parity): 03 of 100–101 is
        // 8 + 9 characters of 11 bits and two silences of 38.5 bits.
        QCOMPARE(cycle->text(), QStringLiteral("Cycle of the master: not seen yet (no read request came twice). "
                                               "Floor of the poll plan's reads on the configured line: 13.75 ms."));
        QCOMPARE(never->rowCount(), 3);

        // Transport index 2 with port 0; the client then takes the actual port from the text after
        // the last colon of the converter's endpoint.
        child<QComboBox>(w, "CB_Transport")->setCurrentIndex(2);
        child<QSpinBox>(w, "SE_Port")->setValue(0);
        QCOMPARE(w->start(), QString());
        Client c;
        QVERIFY(c.tcp(w->converter()->endpoint().section(u':', -1).toInt()));
        // Three reads of 100, 30 ms apart, repeat one read request. The cycle label needs that
        // before it reports a cycle instead of "not seen yet".
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(c.read(3, 100, 1).rc, 1);
            QTest::qWait(30);
        }
        // Reading 100–102 runs into 102, which is not in the map, so the answer is illegal data
        // address and the refusal is counted as a hole.
        QCOMPARE(c.read(3, 100, 3).error, int(EMBXILADD));
        QCOMPARE(c.raw(QByteArray::fromHex("012b0e0100")).rc > 0, true);

        // Only Speed was read, so Level and the write row Cmd remain; QTRY waits for the tab to
        // catch up with the traffic.
        QTRY_COMPARE(never->rowCount(), 2);
        QCOMPARE(cell(never, 0, 3), QStringLiteral("Level"));
        QCOMPARE(cell(never, 1, 0), QStringLiteral("Write"));
        QCOMPARE(cell(never, 1, 2), QStringLiteral("40201"));
        QCOMPARE(cell(refused, 0, 0), QStringLiteral("A register not in the map (hole)"));
        QCOMPARE(cell(refused, 0, 1), QStringLiteral("1"));
        QCOMPARE(cell(refused, 0, 2), QStringLiteral("03: 100–102"));
        // The refusal in the third row also counts one.
        QCOMPARE(cell(refused, 2, 1), QStringLiteral("1"));
        QVERIFY2(cycle->text().startsWith(QStringLiteral("Cycle of the master: ")) && !cycle->text().contains(QStringLiteral("not seen")),
                 qPrintable(cycle->text()));

        // Reading 101 and writing 200 touch the last two rows, which empties the table and
        // switches its label to the all-covered sentence.
        QCOMPARE(c.read(3, 101, 1).rc, 1);
        QCOMPARE(c.write(200, {1}).rc, 1);
        QTRY_COMPARE(never->rowCount(), 0);
        QCOMPARE(child<QLabel>(w, "L_Never_Touched")->text(),
                 QStringLiteral("The master read every row of the read list and wrote every row of the write list."));
        // Clearing puts every row back as never touched and resets the refusal counts to zero.
        QTest::mouseClick(child<QPushButton>(w, "Btn_Clear_Coverage"), Qt::LeftButton);
        QCOMPARE(never->rowCount(), 3);
        QCOMPARE(cell(refused, 0, 1), QStringLiteral("0"));
        w->stop();
    }
};

QTEST_MAIN(CoverageTabTest)
#include "tst_coveragetab.moc"
