// The communication parameters window, offscreen, inside a whole program.
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/pargen/communicationdialog.h"
#include "pargentestutil.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace ru;
using namespace ru::test;

namespace {

// A program with the active configuration "Plant" and no ParGen.xml yet.
struct Fixture {
    // Later delays the start, so the configuration folder can exist before the program looks for
    // it.
    TempProgram program{TempProgram::Later};
    // Refers to the program's own temporary folder, so both share one tree.
    QTemporaryDir &dir = program.dir;
    CommunicationDialog *w = nullptr;
    QString file;

    Fixture()
    {
        // The Plant folder with bin must exist before activateProject. parGenFile then names
        // Plant's ParGen.xml, which is not created yet.
        QDir().mkpath(dir.filePath("PROJECTS/Plant/bin"));
        program.start();
        program->state.activateProject("Plant");
        // The dialog is a long-lived child of the main window, and the tests show this same
        // instance again and again.
        w = test::child<CommunicationDialog>(program->mainWindow, "FParGen");
        file = program->state.parGenFile;
    }
    // The program's text for message n in the current language.
    QString text(int n) const { return program->state.text(n); }
};

// Runs `inside` once the window's modal loop is running, then makes sure the
// loop ends; returns the result of the showing.
int execWith(CommunicationDialog *w, const std::function<void()> &inside)
{
    // A zero-delay timer with `w` as context fires only once exec() runs its loop. If the loop
    // never starts, `ran` stays false and -2 is returned, so a window that did not open shows.
    bool ran = false;
    QTimer::singleShot(0, w, [&] {
        ran = true;
        inside();
        // `inside` may already have closed the window with OK or Cancel. Otherwise done(-1) ends
        // the loop so the test cannot hang, and -1 shows that nothing closed it.
        if (w->isVisible())
            w->done(-1);
    });
    const int r = w->exec();
    return ran ? r : -2;
}

} // namespace

class TestParGenWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void newConfigurationSavesDefaults();
    void loadsStoredValues();
    void checkFailureKeepsWindowOpen();
    void everyFaultMarkedFirstFocused();
    void byteFieldsTakeOnlyBytes_data();
    void byteFieldsTakeOnlyBytes();
    void gatewayFieldsRestWhileOff();
    void openingFocusesFirstField();
    void damagedFileDoesNotOpen();
    void unwritableFolderKeepsValues();
    void unstorableGatewayText();
    void collapseMovesGroups_data();
    void collapseMovesGroups();
    void collapsedGroupStillSavedAndKept();
    void dotMovesFocus_data();
    void dotMovesFocus();
    void cancelAsksOnlyAfterChange();
    void activationKeepsTopOnScreen();
    void languageChangeKeepsListItems();
};

void TestParGenWindow::newConfigurationSavesDefaults()
{
    // Records each message box instead of showing it and answers from a script, so no box blocks.
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(!QFileInfo::exists(f.file));
    // From the main window's step button, as a user does it.
    bool shown = false;
    // The main window's button blocks inside the dialog's modal loop; this timer acts from inside
    // that loop and presses OK.
    QTimer::singleShot(0, f.w, [&] {
        shown = f.w->isVisible();
        QCOMPARE(f.w->values(), ParGen::defaults());
        QCOMPARE(test::child<QComboBox>(f.w, "CB_Baud_Modbus_Slave")->currentText(), QStringLiteral("115200"));
        QCOMPARE(test::child<QComboBox>(f.w, "CB_Serial_Modbus_Slave")->currentText(), QStringLiteral("RS485 / RS422"));
        QCOMPARE(test::child<QComboBox>(f.w, "CB_Baud_DNET_Slave")->currentText(), QStringLiteral("500K"));
        // Opened without a file, the window still starts unchanged.
        QVERIFY(!f.w->changed);
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(test::child<PictureButton>(f.program->mainWindow, "Btn_Prm_Gen"), Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(!f.w->isVisible());
    QCOMPARE(f.w->result(), int(QDialog::Accepted));
    // OK writes the defaults even though nothing was edited, and shows no box.
    QCOMPARE(readFile(f.file), kDefaultParGenXml);
    QVERIFY(boxes.shown().isEmpty());
}

void TestParGenWindow::loadsStoredValues()
{
    Fixture f;
    // Ser_Baud 9 is past the list's items, Ser_Prot "abc" is not a number and falls back to its
    // default, DN_ID "abc" stays as text, and the gateway is on with GAT1 7 while GAT2 keeps the
    // default 168.
    QVERIFY(writeFile(f.file,
                      "<Par_Gen><Device_Type>1</Device_Type><Ser_Baud>9</Ser_Baud><Ser_Par>2</Ser_Par>"
                      "<Ser_Prot>abc</Ser_Prot><DN_ID>abc</DN_ID><Eth_EN_GAT>1</Eth_EN_GAT>"
                      "<Eth_GAT1>7</Eth_GAT1></Par_Gen>"));
    QVERIFY(f.w->load());
    QCOMPARE(test::child<QComboBox>(f.w, "CB_Hard_Type")->currentText(), QStringLiteral("ZO40517-R2"));
    // A position with no item leaves the list with no choice.
    QCOMPARE(test::child<QComboBox>(f.w, "CB_Baud_Modbus_Slave")->currentIndex(), -1);
    QCOMPARE(test::child<QComboBox>(f.w, "CB_Par_Modbus_Slave")->currentText(), QStringLiteral("ODD"));
    QCOMPARE(test::child<QComboBox>(f.w, "CB_Protocol_Modbus_Slave")->currentText(), QStringLiteral("Modbus RTU"));
    QCOMPARE(test::child<QLineEdit>(f.w, "E_ID_DNET_Slave")->text(), QStringLiteral("abc"));
    QVERIFY(test::child<QCheckBox>(f.w, "CB_Eth_EN_GAT")->isChecked());
    QCOMPARE(test::child<QLineEdit>(f.w, "E_Eth_GAT1")->text(), QStringLiteral("7"));
    QCOMPARE(test::child<QLineEdit>(f.w, "E_Eth_GAT2")->text(), QStringLiteral("168"));
    QVERIFY(!f.w->changed);

    // Once the address is valid, the list without a choice is saved as -1.
    test::child<QLineEdit>(f.w, "E_ID_DNET_Slave")->setText("5");
    f.w->submit();
    const QByteArray saved = readFile(f.file);
    QVERIFY2(saved.contains("<Ser_Baud>-1</Ser_Baud>"), saved);
    QVERIFY(saved.contains("<DN_ID>5</DN_ID>"));
    QVERIFY(saved.contains("<Eth_EN_GAT>1</Eth_EN_GAT>"));
}

void TestParGenWindow::checkFailureKeepsWindowOpen()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeFile(f.file, kDefaultParGenXml));
    // The first OK finds both faults; the window stays open with the text as typed.
    int result = execWith(f.w, [&] {
        test::child<QLineEdit>(f.w, "E_ID_Modbus_Slave")->setText("0");
        test::child<QLineEdit>(f.w, "E_Eth_IP1")->setText("300");
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
        QVERIFY(f.w->isVisible());
        // Every fault in one box, in the order of the checks.
        QCOMPARE(boxes.texts(), QStringList{f.text(Text::ModbusIdFault) + u'\n' + f.text(Text::IpByte1Fault)});
        QCOMPARE(boxes.shown().first().kind, MessageBox::Error);
        QCOMPARE(test::child<QLineEdit>(f.w, "E_ID_Modbus_Slave")->text(), QStringLiteral("0"));
        // Corrected, the next OK runs every check again from the start.
        test::child<QLineEdit>(f.w, "E_ID_Modbus_Slave")->setText("247");
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
        // Each OK runs every check again, so only the byte-1 fault is left, in a new box.
        QCOMPARE(boxes.texts().last(), f.text(Text::IpByte1Fault));
        // With the gateway off its fields may hold anything, and are stored.
        test::child<QLineEdit>(f.w, "E_Eth_IP1")->setText("10");
        test::child<QLineEdit>(f.w, "E_Eth_GAT2")->setText("abc");
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // The third OK saves without showing any box.
    QCOMPARE(boxes.shown().size(), 2);
    const Result<ParGenLoad> back = readParGen(f.file);
    QVERIFY(back.ok());
    QCOMPARE(back->values.Ser_ID, QStringLiteral("247"));
    QCOMPARE(back->values.Eth_GAT2, QStringLiteral("abc"));
    // The gateway stayed off, so the text "abc" was neither checked nor lost.
    QCOMPARE(back->values.Eth_EN_GAT, false);
}

// Every faulty field is marked and the first one has the focus, its group
// opened; a mark goes once its field is edited, the rest stay.
void TestParGenWindow::everyFaultMarkedFirstFocused()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeFile(f.file, kDefaultParGenXml));
    QStringList marked;
    QWidget *focused = nullptr;
    bool deviceNetOpened = false;
    QString afterEdit;
    execWith(f.w, [&] {
        // DeviceNet is collapsed first, to show that a fault inside a closed group opens it and
        // takes the focus.
        f.w->collapseGroup(test::child<PictureButton>(f.w, "Btn_DNET_Slave_Collapse"));
        test::child<QLineEdit>(f.w, "E_ID_DNET_Slave")->setText("64");
        test::child<QLineEdit>(f.w, "E_NB_OUT_DNET_Slave")->setText("12a");
        // Subnet byte 3 left empty fails.
        test::child<QLineEdit>(f.w, "E_Eth_SM3")->setText("");
        test::child<QCheckBox>(f.w, "CB_Eth_EN_GAT")->setChecked(true);
        test::child<QLineEdit>(f.w, "E_Eth_GAT4")->setText("256");
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
        for (QLineEdit *e : f.w->findChildren<QLineEdit *>())
            if (e->property("fault").toBool())
                marked << e->objectName();
        focused = f.w->focusWidget();
        deviceNetOpened = f.w->deviceNetExpanded;
        // Typing one key into the first faulty field removes its mark only. afterEdit keeps
        // findChildren order, which is why it is compared unsorted.
        QTest::keyClicks(test::child<QLineEdit>(f.w, "E_ID_DNET_Slave"), "2");
        for (QLineEdit *e : f.w->findChildren<QLineEdit *>())
            if (e->property("fault").toBool())
                afterEdit += e->objectName() + u' ';
    });
    const QStringList faults = {f.text(Text::DeviceNetIdFault), f.text(Text::DeviceNetBytesOutFault),
                                f.text(Text::SubnetByte3Fault), f.text(Text::GatewayByte4Fault)};
    // One error box with the four texts in check order, joined by line feeds.
    QCOMPARE(boxes.texts(), QStringList{faults.join(u'\n')});
    marked.sort();
    QCOMPARE(marked, (QStringList{"E_Eth_GAT4", "E_Eth_SM3", "E_ID_DNET_Slave", "E_NB_OUT_DNET_Slave"}));
    QCOMPARE(focused, test::child<QLineEdit>(f.w, "E_ID_DNET_Slave"));
    QVERIFY(deviceNetOpened);
    QCOMPARE(afterEdit, QStringLiteral("E_NB_OUT_DNET_Slave E_Eth_SM3 E_Eth_GAT4 "));
    // Nothing was written.
    QCOMPARE(readFile(f.file), kDefaultParGenXml);
}

// Typed keys make a byte of 0 to 255 or nothing.
void TestParGenWindow::byteFieldsTakeOnlyBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // A key is dropped whenever it would make a non-digit text or a number above 255. "256" keeps
    // "25", "1234" keeps "123", and minus, letters and blanks are dropped.
    QTest::newRow("255") << "255" << "255";
    QTest::newRow("256") << "256" << "25";
    QTest::newRow("300") << "300" << "30";
    QTest::newRow("four digits") << "1234" << "123";
    QTest::newRow("letters") << "1a2b" << "12";
    QTest::newRow("minus") << "-5" << "5";
    QTest::newRow("blank") << " 7" << "7";
}

void TestParGenWindow::byteFieldsTakeOnlyBytes()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    const test::MessageBoxScript boxes;
    Fixture f;
    QStringList got;
    execWith(f.w, [&] {
        // The chain holds all 12 byte fields: IP, mask and gateway, four each. The gateway fields
        // are disabled while the gateway is off, so they are enabled here to take keys.
        for (QLineEdit *e : f.w->ethernetChain()) {
            e->setEnabled(true); // the gateway's too
            e->clear();
            QTest::keyClicks(e, typed);
            got << e->text();
        }
    });
    QCOMPARE(got, QStringList(12, kept));
}

void TestParGenWindow::gatewayFieldsRestWhileOff()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    // "x9" is not a byte, but with the gateway off it is neither checked nor changed by turning
    // the gateway on and off again.
    QByteArray stored = kDefaultParGenXml;
    stored.replace("<Eth_GAT3>0</Eth_GAT3>", "<Eth_GAT3>x9</Eth_GAT3>");
    QVERIFY(writeFile(f.file, stored));
    QList<bool> enabled;
    const int result = execWith(f.w, [&] {
        auto *gateway = test::child<QCheckBox>(f.w, "CB_Eth_EN_GAT");
        auto *gat3 = test::child<QLineEdit>(f.w, "E_Eth_GAT3");
        enabled << gat3->isEnabled();
        gateway->setChecked(true);
        enabled << gat3->isEnabled();
        gateway->setChecked(false);
        enabled << gat3->isEnabled();
        QCOMPARE(gat3->text(), QStringLiteral("x9"));
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
    });
    // The gateway fields are enabled only while the check box is on.
    QCOMPARE(enabled, (QList<bool>{false, true, false}));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(boxes.texts().isEmpty());
    // OK rewrites the file and keeps the text it never checked.
    QVERIFY(readFile(f.file).contains("<Eth_GAT3>x9</Eth_GAT3>"));
}

void TestParGenWindow::openingFocusesFirstField()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeFile(f.file, kDefaultParGenXml));
    QWidget *first = nullptr, *second = nullptr;
    execWith(f.w, [&] {
        // The first showing puts the focus on CB_Hard_Type. Moving it elsewhere does not carry
        // over, because the next showing starts there again.
        first = f.w->focusWidget();
        test::child<QLineEdit>(f.w, "E_Eth_IP3")->setFocus();
    });
    execWith(f.w, [&] { second = f.w->focusWidget(); });
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("CB_Hard_Type"));
    QCOMPARE(second, first);
}

void TestParGenWindow::damagedFileDoesNotOpen()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    // Unclosed DN_ID on the second line. Clicking the button shows one error box naming the path,
    // line and column, and the dialog is never made visible.
    const QByteArray damaged = "<Par_Gen><Ser_ID>1</Ser_ID>\n<DN_ID>2</Par_Gen>";
    QVERIFY(writeFile(f.file, damaged));
    bool opened = false;
    QTimer::singleShot(0, f.w, [&] {
        opened = f.w->isVisible();
        f.w->reject();
    });
    QTest::mouseClick(test::child<PictureButton>(f.program->mainWindow, "Btn_Prm_Gen"), Qt::LeftButton);
    QVERIFY(!opened);
    QCOMPARE(boxes.shown().size(), 1);
    const QString msg = boxes.shown().first().text;
    QVERIFY2(msg.contains(QDir::toNativeSeparators(f.file)) && msg.contains("line 2") && msg.contains("column"),
             qPrintable(msg));
    QCOMPARE(readFile(f.file), damaged);
    // The timer above never fired because no modal loop ran; this lets it fire now, before the
    // fixture goes.
    QCoreApplication::processEvents(); // let the pending timer go
}

void TestParGenWindow::unwritableFolderKeepsValues()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    int result = execWith(f.w, [&] {
        test::child<QLineEdit>(f.w, "E_ID_DNET_Slave")->setText("12");
        // The configuration folder vanished while the window was open.
        QVERIFY(QDir(f.dir.filePath("PROJECTS/Plant")).removeRecursively());
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
        QVERIFY(f.w->isVisible());
        QCOMPARE(test::child<QLineEdit>(f.w, "E_ID_DNET_Slave")->text(), QStringLiteral("12"));
        f.w->reject();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.shown().first().text.contains(QDir::toNativeSeparators(f.file)),
             qPrintable(boxes.shown().first().text));
    QVERIFY(!QFileInfo::exists(f.file));
}

void TestParGenWindow::unstorableGatewayText()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeFile(f.file, kDefaultParGenXml));
    QVERIFY(f.w->load());
    // The text passes the checks because the gateway is off, but the writer refuses it. The box
    // names the element, the file is unchanged and the dialog is not accepted.
    test::child<QLineEdit>(f.w, "E_Eth_GAT4")->setText(QStringLiteral("1\x02"));
    f.w->submit();
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(boxes.shown().first().text.contains("Eth_GAT4"));
    QCOMPARE(readFile(f.file), kDefaultParGenXml);
    QCOMPARE(f.w->result(), 0);
}

void TestParGenWindow::collapseMovesGroups_data()
{
    QTest::addColumn<int>("group");
    QTest::newRow("hardware") << 0;
    QTest::newRow("modbus") << 1;
    QTest::newRow("devicenet") << 2;
    QTest::newRow("ethernet") << 3;
}

void TestParGenWindow::collapseMovesGroups()
{
    QFETCH(int, group);
    Fixture f;
    CommunicationDialog *w = f.w;
    // The lists share one index per group: box, collapse button, expand button, a widget of its
    // first row and its expanded flag.
    const QList<QGroupBox *> boxes{test::child<QGroupBox>(w, "GB_Hardware_Type"), test::child<QGroupBox>(w, "GB_Modbus_Slave"), test::child<QGroupBox>(w, "GB_DNET_Slave"), test::child<QGroupBox>(w, "GB_Ethernet")};
    const QList<PictureButton *> collapse{test::child<PictureButton>(w, "Btn_Hardware_Type_Collapse"), test::child<PictureButton>(w, "Btn_Modbus_Slave_Collapse"),
                                          test::child<PictureButton>(w, "Btn_DNET_Slave_Collapse"), test::child<PictureButton>(w, "Btn_Ethernet_Collapse")};
    const QList<PictureButton *> expand{test::child<PictureButton>(w, "Btn_Hardware_Type_Expande"), test::child<PictureButton>(w, "Btn_Modbus_Slave_Expande"),
                                        test::child<PictureButton>(w, "Btn_DNET_Slave_Expande"), test::child<PictureButton>(w, "Btn_Ethernet_Expande")};
    const QList<QWidget *> firstRow{test::child<QComboBox>(w, "CB_Hard_Type"), test::child<QComboBox>(w, "CB_Serial_Modbus_Slave"), test::child<QLineEdit>(w, "E_ID_DNET_Slave"), test::child<QLabel>(w, "L_Eth_IP")};
    const QList<bool CommunicationDialog::*> flags{&CommunicationDialog::hardwareExpanded, &CommunicationDialog::modbusExpanded,
                                                   &CommunicationDialog::deviceNetExpanded, &CommunicationDialog::ethernetExpanded};
    // The rules: the first group's top at 70; every group at x 8 and 296 wide with 6 px between
    // groups; OK and Cancel 13 px below the last group, with OK on the left; the window 312 wide
    // and 54 px below that group's bottom. E.g. a bottom at 500 puts the buttons at 513 and makes
    // the window 554 high.
    auto checkStacking = [&] {
        QCOMPARE(boxes[0]->geometry().top(), 70);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(boxes[i]->x(), 8);
            QCOMPARE(boxes[i]->width(), 296);
            if (i > 0)
                QCOMPARE(boxes[i]->y(), boxes[i - 1]->y() + boxes[i - 1]->height() + 6);
        }
        const int bottom = boxes[3]->y() + boxes[3]->height();
        QCOMPARE(test::child<PictureButton>(w, "Btn_OK")->y(), bottom + 13);
        QCOMPARE(test::child<PictureButton>(w, "Btn_Cancel")->y(), bottom + 13);
        QVERIFY(test::child<PictureButton>(w, "Btn_OK")->x() < test::child<PictureButton>(w, "Btn_Cancel")->x());
        QCOMPARE(w->size(), QSize(312, bottom + 54));
    };
    w->show();
    checkStacking();
    const int expandedHeight = boxes[group]->height();
    const int windowHeight = w->height();
    // Collapsed height is 26, so an open group must be taller.
    QVERIFY(expandedHeight > 26);

    QTest::mouseClick(collapse[group], Qt::LeftButton);
    QCOMPARE(boxes[group]->height(), 26);
    // The window loses exactly what the group lost, e.g. a 120 px group shrinks the window by 94.
    QCOMPARE(w->height(), windowHeight - (expandedHeight - 26));
    QVERIFY(!firstRow[group]->isVisibleTo(w));
    QVERIFY(!collapse[group]->isVisibleTo(w));
    QVERIFY(expand[group]->isVisibleTo(w));
    QVERIFY(!(w->*flags[group]));
    // Only the clicked group is collapsed.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(boxes[i]->height() == 26, i == group);
    checkStacking();

    QTest::mouseClick(expand[group], Qt::LeftButton);
    QCOMPARE(boxes[group]->height(), expandedHeight);
    QCOMPARE(w->height(), windowHeight);
    QVERIFY(firstRow[group]->isVisibleTo(w));
    QVERIFY(collapse[group]->isVisibleTo(w));
    QVERIFY(!expand[group]->isVisibleTo(w));
    QVERIFY(w->*flags[group]);
    checkStacking();
    w->hide();
}

void TestParGenWindow::collapsedGroupStillSavedAndKept()
{
    Fixture f;
    int result = execWith(f.w, [&] {
        // A value typed before collapsing is still saved. The collapsed state, the window height
        // and the text all remain at the next showing.
        test::child<QLineEdit>(f.w, "E_NB_IN_DNET_Slave")->setText("32");
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_DNET_Slave_Collapse"), Qt::LeftButton);
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(readParGen(f.file)->values.DN_NB_IN, QStringLiteral("32"));
    const int height = f.w->height();
    result = execWith(f.w, [&] {
        QVERIFY(!f.w->deviceNetExpanded);
        QCOMPARE(test::child<QGroupBox>(f.w, "GB_DNET_Slave")->height(), 26);
        QCOMPARE(f.w->height(), height);
        QCOMPARE(test::child<QLineEdit>(f.w, "E_NB_IN_DNET_Slave")->text(), QStringLiteral("32"));
        f.w->reject();
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestParGenWindow::dotMovesFocus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("gateway");
    // "." moves the focus to the next field of the chain without typing anything. When there is no
    // enabled field after it (GAT4, or SM4 with the gateway off), the focus stays.
    QTest::newRow("IP1 to IP2") << "E_Eth_IP1"
                                << "E_Eth_IP2" << false;
    QTest::newRow("IP4 to SM1") << "E_Eth_IP4"
                                << "E_Eth_SM1" << false;
    // Without the gateway its fields rest: "." has nowhere to go.
    QTest::newRow("SM4 stays, gateway off") << "E_Eth_SM4"
                                            << "E_Eth_SM4" << false;
    QTest::newRow("SM4 to GAT1, gateway on") << "E_Eth_SM4"
                                             << "E_Eth_GAT1" << true;
    QTest::newRow("GAT3 to GAT4") << "E_Eth_GAT3"
                                  << "E_Eth_GAT4" << true;
    QTest::newRow("GAT4 stays") << "E_Eth_GAT4"
                                << "E_Eth_GAT4" << true;
}

void TestParGenWindow::dotMovesFocus()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, gateway);
    Fixture f;
    if (gateway) {
        QByteArray stored = kDefaultParGenXml;
        stored.replace("<Eth_EN_GAT>0</Eth_EN_GAT>", "<Eth_EN_GAT>1</Eth_EN_GAT>");
        // The gateway can only start on through the file that load() reads; without one the
        // defaults leave it off.
        QVERIFY(writeFile(f.file, stored));
    }
    QVERIFY(f.w->load());
    f.w->show();
    // Focus and keys take effect only in the active window, and focus moves through events, hence
    // the waits.
    QVERIFY(QTest::qWaitForWindowActive(f.w));
    auto *source = f.w->findChild<QLineEdit *>(from);
    auto *target = f.w->findChild<QLineEdit *>(to);
    QVERIFY(source && target);
    QCOMPARE(test::child<QCheckBox>(f.w, "CB_Eth_EN_GAT")->isChecked(), gateway);
    source->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), source);
    QStringList before;
    for (QLineEdit *e : f.w->ethernetChain())
        before << e->text();

    QTest::keyClick(source, '.');
    QCOMPARE(QApplication::focusWidget(), target);
    QStringList after;
    for (QLineEdit *e : f.w->ethernetChain())
        after << e->text();
    QCOMPARE(after, before);
    QVERIFY(!f.w->changed);

    // Other keys type as usual, also where "." means nothing.
    target->selectAll();
    QTest::keyClick(target, '7');
    QCOMPARE(target->text(), QStringLiteral("7"));
    QVERIFY(f.w->changed);
    f.w->hide();
}

void TestParGenWindow::cancelAsksOnlyAfterChange()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    // Unchanged: closes at once, also without a file.
    int result = execWith(f.w, [&] { QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_Cancel"), Qt::LeftButton); });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(boxes.shown().isEmpty());

    // Changed and changed back still counts; No keeps the window open.
    result = execWith(f.w, [&] {
        // `changed` tracks edits, not differences, so setting the old text back still counts.
        test::child<QLineEdit>(f.w, "E_Eth_IP3")->setText("1");
        test::child<QLineEdit>(f.w, "E_Eth_IP3")->setText("0");
        // The answers are used in order: the first question gets No and the window stays; the
        // second gets Yes and it closes.
        boxes.answer({false, true});
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_Cancel"), Qt::LeftButton);
        QVERIFY(f.w->isVisible());
        QCOMPARE(test::child<QLineEdit>(f.w, "E_Eth_IP3")->text(), QStringLiteral("0"));
        QTest::mouseClick(test::child<PictureButton>(f.w, "Btn_Cancel"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(boxes.shown().size(), 2);
    QCOMPARE(boxes.shown().first().kind, MessageBox::Question);
    QCOMPARE(boxes.shown().first().text, f.text(Text::CommunicationDiscardQuestion));
    // Discarding writes nothing.
    QVERIFY(!QFileInfo::exists(f.file));

    // The check box and Escape go the same way; the next showing starts clean.
    boxes.clear();
    result = execWith(f.w, [&] {
        QVERIFY(!f.w->changed);
        // A click on the check box is an edit too, and Escape asks the same question as Cancel.
        QTest::mouseClick(test::child<QCheckBox>(f.w, "CB_Eth_EN_GAT"), Qt::LeftButton);
        QVERIFY(f.w->changed);
        boxes.answer({true});
        QTest::keyClick(f.w, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::CommunicationDiscardQuestion)});
}

void TestParGenWindow::activationKeepsTopOnScreen()
{
    Fixture f;
    f.w->show();
    // keepOnScreen moves a window whose frame starts above the screen down to the screen's top,
    // keeping its x. A window already inside stays where it is.
    const int screenTop = f.w->screen()->geometry().top();
    f.w->move(40, screenTop - 50);
    f.w->keepOnScreen();
    QCOMPARE(f.w->frameGeometry().top(), screenTop);
    QCOMPARE(f.w->frameGeometry().left(), 40);
    f.w->move(40, screenTop + 20);
    f.w->keepOnScreen();
    QCOMPARE(f.w->frameGeometry().top(), screenTop + 20);
    f.w->hide();
}

void TestParGenWindow::languageChangeKeepsListItems()
{
    test::TempProgram p(test::TempProgram::Later);
    // A language file with four texts; the rest are left out.
    QVERIFY(writeFile(p.dir.filePath("LANGUAGE/Italiano.lng"),
                      "STR400 = Comunicazione\nSTR494 = \xB6 Hardware \xB6\nSTR418 = Chiudi\nSTR459 = Gateway si/no\n"));
    p.start();
    CommunicationDialog *w = test::child<CommunicationDialog>(p->mainWindow, "FParGen");
    // Before the change, the built-in English texts are shown.
    QCOMPARE(w->windowTitle(), QStringLiteral("Set Communication"));
    QCOMPARE(test::child<QGroupBox>(w, "GB_Modbus_Slave")->title(), QStringLiteral(" Modbus Slave "));
    QCOMPARE(test::child<QLineEdit>(w, "E_Eth_SM2")->toolTip(), QStringLiteral("Insert second byte of SubNet Mask"));
    // Changing the language updates the open dialog at once, without reopening it.
    p->state.languageName = "Italiano";
    p->state.languageName = p->state.loadLanguage(p->state.languageName);
    QCOMPARE(w->windowTitle(), QStringLiteral("Comunicazione"));
    // The marks around the hardware text in the file do not appear in the shown title.
    QCOMPARE(test::child<QGroupBox>(w, "GB_Hardware_Type")->title(), QStringLiteral(" Hardware "));
    QCOMPARE(test::child<PictureButton>(w, "Btn_Ethernet_Collapse")->toolTip(), QStringLiteral("Chiudi"));
    QCOMPARE(test::child<QCheckBox>(w, "CB_Eth_EN_GAT")->toolTip(), QStringLiteral("Gateway si/no"));
    // List items, the hardware name and the software code are not in the file and stay as they
    // were.
    QCOMPARE(test::child<QComboBox>(w, "CB_Par_Modbus_Slave")->itemText(1), QStringLiteral("EVEN"));
    QCOMPARE(test::child<QComboBox>(w, "CB_Hard_Type")->itemText(1), QStringLiteral("ZO40517-R2"));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Code")->text(), QStringLiteral("RU40517"));
}

QTEST_MAIN(TestParGenWindow)

#include "tst_pargenwindow.moc"
