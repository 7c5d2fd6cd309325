/*
 * Serves the active configuration's map from a VirtualConverter over a serial device, a
 * pseudo-terminal or TCP, so a master can be tried against it, and shows what that master does.
 * openConfiguration must run first: it builds the converter, connects its signals and fills the
 * tables, and until then most methods return at once because m_converter is null. Served requests
 * go through requestServed into m_log, and converter signals only start the single-shot m_refresh
 * timer, which later flushes the log and redraws values and counters in one pass. Edits the
 * engineer types into the input bytes, read-row values and fault controls go straight to the
 * converter. m_filling is set while the code itself fills cells or checks boxes, so the
 * cellChanged and toggled handlers ignore those changes.
 */
#include "ui/simulate/trymapwindow.h"

#include "core/access/maplist.h"
#include "core/app/appstate.h"
#include "core/io/savefile.h"
#include "core/lang/localeformat.h"
#include "core/lang/texts.h"
#include "core/modbus/slavesource.h"
#include "words/modbuswords.h"
#include "core/pargen/parameters.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"
#include "device/comports.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/readonlytable.h"
#include "ui/simulate/lineoverrides.h"
#include "ui/simulate/coverageview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace ru {

using namespace modbus;

namespace {

// The log keeps this many requests; older ones leave the table first.
constexpr int kLogRows = 5000;
// Output bytes changed by a write stay marked this long.
constexpr int kHighlightMs = 3000;
// Background for output bytes in m_changedOutputs; m_unhighlight clears the set after kHighlightMs
// and redraws them plain.
const QColor kChanged(255, 230, 120);

// Quotes a field only when it holds a comma, quote, CR or LF, and doubles each inner quote; for
// example a"b,c becomes "a""b,c" and abc stays as it is.
QString csvField(const QString &s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

// No converter exists yet, so the setRunning call inside retranslate leaves Start disabled until
// openConfiguration succeeds.
TryMapWindow::TryMapWindow(AppState &state, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
{
    setObjectName(QStringLiteral("TFTryMap"));
    buildControls();
    retranslate();
}

TryMapWindow::~TryMapWindow() = default;

void TryMapWindow::buildControls()
{
    auto *top = newScrollingContent(this);

    // Transport and its settings, in one row that wraps into a grid.
    auto *grid = new QGridLayout;
    top->addLayout(grid);
    L_Transport = newPlainLabel(this, QStringLiteral("L_Transport"));
    CB_Transport = new QComboBox(this);
    CB_Transport->setObjectName(QStringLiteral("CB_Transport"));
    L_Device = newPlainLabel(this, QStringLiteral("L_Device"));
    CB_Device = new QComboBox(this);
    // Editable, so a device missing from the list can be typed in; the list is read once here and
    // is not refreshed later.
    CB_Device->setObjectName(QStringLiteral("CB_Device"));
    CB_Device->setEditable(true);
    CB_Device->addItems(listComPorts());
    L_Link = newPlainLabel(this, QStringLiteral("L_Link"));
    E_Link = new QLineEdit(this);
    E_Link->setObjectName(QStringLiteral("E_Link"));
    L_Address = newPlainLabel(this, QStringLiteral("L_Address"));
    E_Address = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    E_Address->setObjectName(QStringLiteral("E_Address"));
    L_Port = newPlainLabel(this, QStringLiteral("L_Port"));
    SE_Port = new QSpinBox(this);
    SE_Port->setObjectName(QStringLiteral("SE_Port"));
    SE_Port->setRange(0, 65535);
    SE_Port->setValue(1502);
    L_Baud = newPlainLabel(this, QStringLiteral("L_Baud"));
    CB_Baud = new QComboBox(this);
    CB_Baud->setObjectName(QStringLiteral("CB_Baud"));
    L_Parity = newPlainLabel(this, QStringLiteral("L_Parity"));
    CB_Parity = new QComboBox(this);
    CB_Parity->setObjectName(QStringLiteral("CB_Parity"));
    CHK_Read_Back = new QCheckBox(this);
    CHK_Read_Back->setObjectName(QStringLiteral("CHK_Read_Back"));
    CHK_Any_Unit = new QCheckBox(this);
    CHK_Any_Unit->setObjectName(QStringLiteral("CHK_Any_Unit"));
    CHK_Line_Rate = new QCheckBox(this);
    CHK_Line_Rate->setObjectName(QStringLiteral("CHK_Line_Rate"));
    Btn_Start_Stop = new QPushButton(this);
    Btn_Start_Stop->setObjectName(QStringLiteral("Btn_Start_Stop"));
    L_Endpoint = newPlainLabel(this, QStringLiteral("L_Endpoint"));
    L_Endpoint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // Row 0 holds the serial settings, row 1 the pseudo-terminal link and the TCP address and
    // port, and row 2 the options, Start/Stop and the endpoint; transportChanged enables only the
    // group that matches the chosen transport.
    grid->addWidget(L_Transport, 0, 0);
    grid->addWidget(CB_Transport, 0, 1);
    grid->addWidget(L_Device, 0, 2);
    grid->addWidget(CB_Device, 0, 3);
    grid->addWidget(L_Baud, 0, 4);
    grid->addWidget(CB_Baud, 0, 5);
    grid->addWidget(L_Parity, 0, 6);
    grid->addWidget(CB_Parity, 0, 7);
    grid->addWidget(L_Link, 1, 2);
    grid->addWidget(E_Link, 1, 3);
    grid->addWidget(L_Address, 1, 4);
    grid->addWidget(E_Address, 1, 5);
    grid->addWidget(L_Port, 1, 6);
    grid->addWidget(SE_Port, 1, 7);
    grid->addWidget(CHK_Read_Back, 2, 0, 1, 2);
    grid->addWidget(CHK_Any_Unit, 2, 2, 1, 2);
    grid->addWidget(CHK_Line_Rate, 2, 4);
    grid->addWidget(Btn_Start_Stop, 2, 5);
    grid->addWidget(L_Endpoint, 2, 6, 1, 2);
    grid->setColumnStretch(3, 1);

    // The tabs are added in a fixed order (bytes, map, counters, log, faults, coverage), and
    // retranslate sets their texts by index 0 to 5, so both places must change together.
    Tab_Views = new QTabWidget(this);
    Tab_Views->setObjectName(QStringLiteral("Tab_Views"));
    top->addWidget(Tab_Views, 1);

    auto *inputs = new QWidget;
    auto *inLayout = new QVBoxLayout(inputs);
    auto *formatRow = new QHBoxLayout;
    L_Show_As = newPlainLabel(inputs, QStringLiteral("L_Show_As"));
    CB_Format = new QComboBox(inputs);
    CB_Format->setObjectName(QStringLiteral("CB_Format"));
    formatRow->addWidget(L_Show_As);
    formatRow->addWidget(CB_Format);
    formatRow->addStretch(1);
    inLayout->addLayout(formatRow);
    auto *bytes = new QHBoxLayout;
    Tbl_Inputs = newReadOnlyTable(inputs, "Tbl_Inputs", 2);
    Tbl_Outputs = newReadOnlyTable(inputs, "Tbl_Outputs", 2);
    // Only the outputs table loses its edit triggers here; fillTables gives the inputs table's
    // value cells plain editable items, and edits to them reach inputEdited.
    Tbl_Outputs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bytes->addWidget(Tbl_Inputs);
    bytes->addWidget(Tbl_Outputs);
    inLayout->addLayout(bytes, 1);
    Tab_Views->addTab(inputs, QString());

    Tbl_Map = newReadOnlyTable(this, "Tbl_Map", 8);
    Tab_Views->addTab(Tbl_Map, QString());

    Tbl_Counters = newReadOnlyTable(this, "Tbl_Counters", 3);
    Tbl_Counters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tab_Views->addTab(Tbl_Counters, QString());

    auto *log = new QWidget;
    auto *logLayout = new QVBoxLayout(log);
    Tbl_Log = newReadOnlyTable(log, "Tbl_Log", 6);
    Tbl_Log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logLayout->addWidget(Tbl_Log, 1);
    auto *logButtons = new QHBoxLayout;
    Btn_Export_Csv = new QPushButton(log);
    Btn_Export_Csv->setObjectName(QStringLiteral("Btn_Export_Csv"));
    Btn_Clear_Log = new QPushButton(log);
    Btn_Clear_Log->setObjectName(QStringLiteral("Btn_Clear_Log"));
    logButtons->addStretch(1);
    logButtons->addWidget(Btn_Clear_Log);
    logButtons->addWidget(Btn_Export_Csv);
    logLayout->addLayout(logButtons);
    Tab_Views->addTab(log, QString());

    auto *faults = new QWidget;
    auto *fg = new QGridLayout(faults);
    // Indexed by fault kind, in the same order as faultTexts in retranslate. The kind at index 0
    // sits in grid row 1 beside SE_Delay, and the kind at index 2 in row 3 beside SE_Exception.
    static const char *const faultNames[FaultPlan::KindCount] = {"CHK_Fault_Delay", "CHK_Fault_No_Answer",
                                                                 "CHK_Fault_Exception", "CHK_Fault_Checksum",
                                                                 "CHK_Fault_Address", "CHK_Fault_Wrong_Function",
                                                                 "CHK_Fault_Truncated", "CHK_Fault_Disconnect"};
    L_Count = newPlainLabel(faults, QStringLiteral("L_Fault_Count"));
    fg->addWidget(L_Count, 0, 1);
    for (int k = 0; k < FaultPlan::KindCount; ++k) {
        CHK_Fault[k] = new QCheckBox(faults);
        CHK_Fault[k]->setObjectName(QLatin1String(faultNames[k]));
        SE_Fault_Count[k] = new QSpinBox(faults);
        // Builds the spin box name from the check box name; for example CHK_Fault_Delay loses its
        // first four characters and becomes SE_Fault_Delay_Count.
        SE_Fault_Count[k]->setObjectName(QStringLiteral("SE_") + QLatin1String(faultNames[k]).mid(4) + QStringLiteral("_Count"));
        SE_Fault_Count[k]->setRange(0, 1000000);
        fg->addWidget(CHK_Fault[k], k + 1, 0);
        fg->addWidget(SE_Fault_Count[k], k + 1, 1);
        // Any toggle rebuilds the whole plan from every control; a count spin box is only read
        // when its fault is switched on.
        connect(CHK_Fault[k], &QCheckBox::toggled, this, [this] { faultControlsChanged(); });
    }
    SE_Delay = new QSpinBox(faults);
    SE_Delay->setObjectName(QStringLiteral("SE_Delay"));
    SE_Delay->setRange(0, 60000);
    SE_Delay->setValue(500);
    L_Delay_Max = newPlainLabel(faults, QStringLiteral("L_Delay_Max"));
    SE_Delay_Max = new QSpinBox(faults);
    SE_Delay_Max->setObjectName(QStringLiteral("SE_Delay_Max"));
    SE_Delay_Max->setRange(0, 60000);
    SE_Exception = new QSpinBox(faults);
    SE_Exception->setObjectName(QStringLiteral("SE_Exception"));
    SE_Exception->setRange(1, 255);
    SE_Exception->setValue(SlaveDeviceFailure);
    fg->addWidget(SE_Delay, 1, 2);
    fg->addWidget(L_Delay_Max, 1, 3);
    fg->addWidget(SE_Delay_Max, 1, 4);
    fg->addWidget(SE_Exception, 3, 2);
    fg->setColumnStretch(5, 1);
    // The empty row after the last fault row takes all extra height, so the fault rows stay packed
    // at the top.
    fg->setRowStretch(FaultPlan::KindCount + 1, 1);
    for (QSpinBox *s : {SE_Delay, SE_Delay_Max, SE_Exception})
        connect(s, &QSpinBox::valueChanged, this, [this] { faultControlsChanged(); });
    Tab_Views->addTab(faults, QString());
    m_coverage = new CoverageView(m_state, this);
    Tab_Views->addTab(m_coverage, QString());

    // Single-shot: the first event in a quiet period starts it, and every event that arrives
    // during its 100 ms is handled by the same timeout.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(100);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        flushLog();
        refreshValues();
        refreshCounters();
    });
    // Each outputsChanged restarts it, so the marks last kHighlightMs after the most recent write
    // rather than after the first.
    m_unhighlight = new QTimer(this);
    m_unhighlight->setSingleShot(true);
    m_unhighlight->setInterval(kHighlightMs);
    connect(m_unhighlight, &QTimer::timeout, this, [this] {
        m_changedOutputs.clear();
        refreshValues();
    });

    connect(CB_Transport, &QComboBox::currentIndexChanged, this, [this] { transportChanged(); });
    connect(CB_Format, &QComboBox::currentIndexChanged, this, [this] { refreshValues(); });
    connect(CB_Baud, &QComboBox::currentIndexChanged, this, [this] { refreshLineTimes(); });
    connect(CB_Parity, &QComboBox::currentIndexChanged, this, [this] { refreshLineTimes(); });
    // Chooses stop or start from the converter's actual running state, not from the button's
    // label.
    connect(Btn_Start_Stop, &QPushButton::clicked, this, [this] {
        if (m_converter && m_converter->isRunning())
            stop();
        else
            start();
    });
    // Reaches a converter that is already serving at once; start also passes the same box's state
    // inside its settings.
    connect(CHK_Read_Back, &QCheckBox::toggled, this, [this](bool on) {
        if (m_converter)
            m_converter->setOptions({on});
        refreshValues();
    });
    connect(Tbl_Inputs, &QTableWidget::cellChanged, this, &TryMapWindow::inputEdited);
    connect(Tbl_Map, &QTableWidget::cellChanged, this, &TryMapWindow::mapEdited);
    // m_logShown goes back to 0 with the table, so the next flushLog counts every later row as
    // fresh.
    connect(Btn_Clear_Log, &QPushButton::clicked, this, [this] {
        m_log.clear();
        m_logShown = 0;
        Tbl_Log->setRowCount(0);
    });
    connect(Btn_Export_Csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, m_state.text(Text::TryMapExportTitle),
                                                          QDir::homePath(), QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            exportLog(path);
    });
    // Room for the log's columns, but never more than the screen gives.
    resizeWithinScreen(this, QSize(980, 640));
}

// Both combos are cleared and refilled in the new language, and their index is saved and restored
// around that. On the first call the transport index is -1, so it becomes 2 (TCP), and the format
// becomes 0 (hex). Clearing a combo fires currentIndexChanged, which reaches refreshValues and
// transportChanged; refreshValues returns early when there is no converter yet.
void TryMapWindow::retranslate()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(Text::TryMapTitle) + (s.activeProject.isEmpty() ? QString() : QStringLiteral(" - ") + s.activeProject));
    L_Transport->setText(s.text(Text::TryMapTransport));
    const int transport = CB_Transport->currentIndex();
    CB_Transport->clear();
    CB_Transport->addItems({s.text(Text::TryMapSerial), s.text(Text::TryMapPty), s.text(Text::TryMapTcp)});
    CB_Transport->setCurrentIndex(transport < 0 ? 2 : transport);
    L_Device->setText(s.text(Text::TryMapDevice));
    L_Link->setText(s.text(Text::TryMapLink));
    L_Address->setText(s.text(Text::TryMapAddress));
    L_Port->setText(s.text(Text::TryMapPort));
    L_Baud->setText(s.text(Text::TryMapBaud));
    L_Parity->setText(s.text(Text::TryMapParity));
    fillLineOverrides(CB_Baud, CB_Parity, s);
    CHK_Read_Back->setText(literalMnemonicText(s.text(Text::TryMapReadBack)));
    CHK_Any_Unit->setText(literalMnemonicText(s.text(Text::TryMapAnyUnit)));
    CHK_Line_Rate->setText(literalMnemonicText(s.text(Text::TryMapLineRate)));
    CHK_Line_Rate->setToolTip(s.text(Text::TryMapLineRateHint));
    L_Show_As->setText(s.text(Text::TryMapShowAs));
    const int format = qMax(0, CB_Format->currentIndex());
    CB_Format->clear();
    CB_Format->addItems({s.text(Text::TryMapHex), s.text(Text::TryMapDecimal), s.text(Text::TryMapBits)});
    CB_Format->setCurrentIndex(format);
    Tab_Views->setTabText(0, literalMnemonicText(s.text(Text::TryMapInputs) + QStringLiteral(" / ") + s.text(Text::TryMapOutputs)));
    Tab_Views->setTabText(1, literalMnemonicText(s.text(Text::TryMapRows)));
    Tab_Views->setTabText(2, literalMnemonicText(s.text(Text::TryMapCounters)));
    Tab_Views->setTabText(3, literalMnemonicText(s.text(Text::TryMapLog)));
    Tab_Views->setTabText(4, literalMnemonicText(s.text(Text::TryMapFaults)));
    Tab_Views->setTabText(5, literalMnemonicText(s.text(Text::TryMapCoverage)));
    m_coverage->retranslate();
    Tbl_Inputs->setHorizontalHeaderLabels({s.text(Text::TryMapByte), s.text(Text::TryMapInputs)});
    Tbl_Outputs->setHorizontalHeaderLabels({s.text(Text::TryMapByte), s.text(Text::TryMapOutputs)});
    Tbl_Map->setHorizontalHeaderLabels({s.text(Text::TryMapList), s.text(Text::TryMapRegister),
                                        s.text(Text::TryMapReference), s.text(Text::TryMapHigh),
                                        s.text(Text::TryMapLow), s.text(Text::TryMapMnemonic),
                                        s.text(Text::TryMapValue), s.text(Text::TryMapLineTime)});
    Tbl_Counters->setHorizontalHeaderLabels({s.text(Text::TryMapFunction), s.text(Text::TryMapRequestCount),
                                             s.text(Text::TryMapExceptions)});
    Tbl_Log->setHorizontalHeaderLabels({s.text(Text::TryMapTime), s.text(Text::TryMapPeer), s.text(Text::TryMapFrame),
                                        s.text(Text::TryMapRequest), s.text(Text::TryMapMapping),
                                        s.text(Text::TryMapAnswer)});
    Btn_Export_Csv->setText(s.text(Text::TryMapExportCsv));
    Btn_Clear_Log->setText(s.text(Text::TryMapClearLog));
    L_Count->setText(s.text(Text::TryMapFaultCount));
    const int faultTexts[FaultPlan::KindCount] = {Text::TryMapFaultDelay, Text::TryMapFaultNoAnswer,
                                                  Text::TryMapFaultException, Text::TryMapFaultChecksum,
                                                  Text::TryMapFaultAddress, Text::TryMapFaultWrongFunction,
                                                  Text::TryMapFaultTruncated, Text::TryMapFaultDisconnect};
    for (int k = 0; k < FaultPlan::KindCount; ++k)
        CHK_Fault[k]->setText(literalMnemonicText(s.text(faultTexts[k])));
    L_Delay_Max->setText(s.text(Text::TryMapFaultDelayMax));
    // setRunning puts the Start/Stop label and the endpoint text into the new language. The calls
    // after it redo the counter names and the line-time texts, which are built from translated
    // strings.
    setRunning(m_converter && m_converter->isRunning());
    refreshCounters();
    refreshLineTimes();
    transportChanged();
}

// Stops any serving first. The map is loaded without overriding failed checks; if it fails with
// listed faults, the engineer is asked, and only a yes reloads it with the override. A failure
// without listed faults, or a refusal, leaves the previous converter in place but stopped.
bool TryMapWindow::openConfiguration(const QString &folder)
{
    stop();
    SlaveSource source = loadConfigurationSlave(folder, false);
    if (!source.ok && source.hasFaults()) {
        const QString question = m_state.text(Text::TryMapFailsChecks) + u'\n' + slaveFaults(source, m_state.texts).join(u'\n') + QStringLiteral("\n\n") + m_state.text(Text::TryMapServeAnyway);
        if (!MessageBox::confirm(this, question))
            return false;
        source = loadConfigurationSlave(folder, true);
    }
    if (!source.ok) {
        MessageBox::error(this, m_state.text(source.fault));
        return false;
    }
    // Replacing the converter destroys the old one, and Qt drops its connections with it, so every
    // signal is connected again below.
    m_converter = std::make_unique<VirtualConverter>(std::move(source.map));
    m_converter->setOptions({CHK_Read_Back->isChecked()});
    // The converter serves a serial line: tried at that line's pace unless
    // the engineer wants it faster.
    CHK_Line_Rate->setChecked(true);
    // Served requests feed the log, output writes mark bytes, input changes only schedule a
    // redraw, and fault changes (including a fault that has used up its count) are mirrored back
    // into the check boxes.
    connect(m_converter.get(), &VirtualConverter::requestServed, this, &TryMapWindow::requestServed);
    connect(m_converter.get(), &VirtualConverter::outputsChanged, this, &TryMapWindow::outputsChanged);
    connect(m_converter.get(), &VirtualConverter::inputsChanged, this, &TryMapWindow::scheduleRefresh);
    connect(m_converter.get(), &VirtualConverter::faultsChanged, this, &TryMapWindow::showFaults);
    m_coverage->watch(*m_converter);
    // The log belongs to one map, so it is emptied together with the shown rows and the output
    // marks.
    m_log.clear();
    m_logShown = 0;
    Tbl_Log->setRowCount(0);
    m_changedOutputs.clear();
    fillTables();
    // Sends the fault controls as they stand to the new converter. retranslate runs last so
    // setRunning enables Start and the line times use the new map.
    faultControlsChanged();
    retranslate();
    return true;
}

void TryMapWindow::fillTables()
{
    // Filling the cells fires cellChanged; m_filling keeps inputEdited and mapEdited from treating
    // that as engineer input.
    const QScopedValueRollback<bool> filling(m_filling, true);
    const SlaveMap &m = m_converter->map();
    Tbl_Inputs->setRowCount(m.inputBytes);
    for (int i = 0; i < m.inputBytes; ++i) {
        Tbl_Inputs->setItem(i, 0, fixedItem(QString::number(i + 1)));
        Tbl_Inputs->setItem(i, 1, new QTableWidgetItem);
    }
    Tbl_Outputs->setRowCount(m.outputBytes);
    for (int i = 0; i < m.outputBytes; ++i) {
        Tbl_Outputs->setItem(i, 0, fixedItem(QString::number(i + 1)));
        Tbl_Outputs->setItem(i, 1, fixedItem(QString()));
    }
    // refreshValues and mapEdited take the first readList.size() rows as the read list and the
    // rest as the write list, so this loop's order over kMapLists must match theirs.
    const int rows = int(m.readList.size() + m.writeList.size());
    Tbl_Map->setRowCount(rows);
    int r = 0;
    for (MapList list : kMapLists) {
        const bool read = list == MapList::Read;
        for (const MapRow &row : m.rows(list)) {
            Tbl_Map->setItem(r, 0, fixedItem(m_state.text(read ? Text::TryMapReadList : Text::TryMapWriteList)));
            Tbl_Map->setItem(r, 1, fixedItem(QString::number(row.address)));
            // Register reference: "4" followed by address + 1, padded to four digits; for example
            // address 0 gives 40001 and address 99 gives 40100.
            Tbl_Map->setItem(r, 2, fixedItem(QStringLiteral("4%1").arg(int(row.address) + 1, 4, 10, QLatin1Char('0'))));
            Tbl_Map->setItem(r, 3, fixedItem(QString::number(row.high)));
            Tbl_Map->setItem(r, 4, fixedItem(QString::number(row.low)));
            Tbl_Map->setItem(r, 5, fixedItem(row.mnemonic));
            // A read row's value is the engineer's to set: it sets its two bytes.
            Tbl_Map->setItem(r, 6, read ? new QTableWidgetItem : fixedItem(QString()));
            Tbl_Map->setItem(r, 7, fixedItem(QString()));
            ++r;
        }
    }
    refreshValues();
    refreshLineTimes();
}

// Returns before fillTables has run or when there is no map. The baud and parity come from the
// override combos when one is chosen, otherwise from the map, so the times follow the line the
// engineer picked.
void TryMapWindow::refreshLineTimes()
{
    if (!m_converter || Tbl_Map->columnCount() < 8)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    const SlaveMap &m = m_converter->map();
    const int baud = chosenBaud(CB_Baud).value_or(m.baud);
    const bool parity = chosenParity(CB_Parity).value_or(m.parity) != Parity::None;
    const LineTiming timing = lineTiming(baud, m.dataBits, parity);
    int offset = 0;
    for (MapList list : kMapLists) {
        const bool read = list == MapList::Read;
        const std::vector<MapRow> &rows = m.rows(list);
        // One read (03) or write (16) request a block, shown on the row
        // that holds the block's first register.
        std::map<quint16, QString> firstOf;
        // Blocks are capped at 125 registers for reads and 123 for writes. Byte counts follow the
        // Modbus PDUs: a 03 request is 5 bytes and its answer 2 + 2n, a 16 request is 6 + 2n and
        // its answer 5; for example a 10-register read costs 5 and 22 bytes.
        for (const RegisterBlock &b : registerBlocks(rows, read ? 125 : 123)) {
            const qint64 ns = read ? exchangeNs(timing, m.framing, 5, 2 + 2 * b.count)
                                   : exchangeNs(timing, m.framing, 6 + 2 * b.count, 5);
            firstOf[b.first] = m_state.text(Text::TryMapLineTimeValue)
                                   .arg(shownDecimal(m_state.texts, double(ns) / 1e6, 1))
                                   .arg(b.first)
                                   .arg(b.first + b.count - 1);
        }
        // The text goes on the row whose address is the block's first register, then leaves
        // firstOf, so a second row with the same address stays blank. Rows that start no block are
        // cleared.
        for (size_t i = 0; i < rows.size(); ++i) {
            QTableWidgetItem *it = Tbl_Map->item(offset + int(i), 7);
            const auto f = firstOf.find(rows[i].address);
            if (it)
                it->setText(f != firstOf.end() ? f->second : QString());
            if (f != firstOf.end())
                firstOf.erase(f);
        }
        offset += int(rows.size());
    }
}

// For example 10 shows as 0A, 10 or 00001010; an index outside the three formats falls back to
// hex.
QString TryMapWindow::byteText(quint8 v) const
{
    switch (Format(CB_Format->currentIndex())) {
    case Decimal: return QString::number(v);
    case Bits: return QStringLiteral("%1").arg(v, 8, 2, QLatin1Char('0'));
    case Hex:
    default: return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
}

// Parses text in the format the values are shown in, so the same digits can mean different bytes.
// Anything outside 0 to 255, or text that will not parse, gives nullopt.
std::optional<int> TryMapWindow::parseByte(const QString &text) const
{
    const QString t = text.trimmed();
    std::optional<int> v;
    bool ok = false;
    switch (Format(CB_Format->currentIndex())) {
    case Bits: {
        // Binary digits only; for example "101" gives 5.
        const int n = t.toInt(&ok, 2);
        if (ok)
            v = n;
        break;
    }
    case Hex: {
        // Plain digits are hex here; $ and 0x are taken too.
        const int n = t.toInt(&ok, 16);
        if (ok)
            v = n;
        else if (auto p = parseIntText(t))
            v = *p;
        break;
    }
    case Decimal:
    default:
        if (auto p = parseIntText(t))
            v = *p;
    }
    if (!v || *v < 0 || *v > 255)
        return std::nullopt;
    return v;
}

// Input cells with an open persistent editor are skipped so a redraw does not overwrite what is
// being typed. Read rows show registerValue under the current options and are made editable again
// after setFixedCell.
void TryMapWindow::refreshValues()
{
    if (!m_converter)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    const SlaveState &st = m_converter->state();
    for (int i = 0; i < st.inputs.size() && i < Tbl_Inputs->rowCount(); ++i)
        if (QTableWidgetItem *it = Tbl_Inputs->item(i, 1); it && !Tbl_Inputs->isPersistentEditorOpen(it))
            it->setText(byteText(quint8(st.inputs[i])));
    for (int i = 0; i < st.outputs.size() && i < Tbl_Outputs->rowCount(); ++i) {
        QTableWidgetItem *it = Tbl_Outputs->item(i, 1);
        it->setText(byteText(quint8(st.outputs[i])));
        it->setBackground(m_changedOutputs.contains(i + 1) ? QBrush(kChanged) : QBrush());
    }
    const SlaveMap &m = m_converter->map();
    const Options o = m_converter->options();
    int r = 0;
    for (const MapRow &row : m.readList) {
        const auto v = registerValue(m, st, row.address, o);
        setFixedCell(Tbl_Map, r, 6, v ? QString::number(*v) : QString());
        if (QTableWidgetItem *it = Tbl_Map->item(r, 6))
            it->setFlags(it->flags() | Qt::ItemIsEditable);
        ++r;
    }
    // high and low are 1-based output byte numbers; 0 or a number past the end counts as a zero
    // byte. For example bytes 0x12 and 0x34 show as 4660.
    for (const MapRow &row : m.writeList) {
        // What the register last stored, as its output bytes hold it now.
        const quint8 hi = row.high && row.high <= st.outputs.size() ? quint8(st.outputs[row.high - 1]) : 0;
        const quint8 lo = row.low && row.low <= st.outputs.size() ? quint8(st.outputs[row.low - 1]) : 0;
        setFixedCell(Tbl_Map, r, 6, QString::number((hi << 8) | lo));
        ++r;
    }
}

// Per-function rows come first, then the five totals, whose exceptions column stays empty. A
// function shows as two hex digits plus its name, for example 3 as "03 (…)".
void TryMapWindow::refreshCounters()
{
    if (!m_converter) {
        Tbl_Counters->setRowCount(0);
        return;
    }
    const Counters &c = m_converter->counters();
    const QList<QPair<int, quint64>> totals = {{Text::TryMapBadFrames, c.badFrames},
                                               {Text::TryMapOtherAddress, c.otherAddress},
                                               {Text::TryMapBroadcasts, c.broadcasts},
                                               {Text::TryMapRefusedClients, c.refusedClients},
                                               {Text::TryMapDroppedClients, c.droppedClients}};
    Tbl_Counters->setRowCount(int(c.functions.size()) + int(totals.size()));
    int r = 0;
    for (const auto &[fn, n] : c.functions) {
        setFixedCell(Tbl_Counters, r, 0, QStringLiteral("%1 (%2)").arg(fn, 2, 16, QLatin1Char('0')).arg(functionName(fn, m_state.texts)));
        setFixedCell(Tbl_Counters, r, 1, QString::number(n.requests));
        setFixedCell(Tbl_Counters, r, 2, QString::number(n.exceptions));
        ++r;
    }
    for (const auto &[text, n] : totals) {
        setFixedCell(Tbl_Counters, r, 0, m_state.text(text));
        setFixedCell(Tbl_Counters, r, 1, QString::number(n));
        setFixedCell(Tbl_Counters, r, 2, QString());
        ++r;
    }
}

// A frame fault fills the request column with the fault message and marks the answer dropped. A
// valid frame for another unit is ignored with its address shown. "no answer" is shown when the
// answer PDU is empty, or when nothing was sent for a non-broadcast request. The mapping is only
// worked out for requests to this unit that got no exception.
void TryMapWindow::requestServed(const RequestRecord &r)
{
    LogRow row;
    row.time = QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    row.peer = r.peer;
    row.frame = QString::fromLatin1(r.raw.toHex(' ').toUpper());
    if (r.frameFault != FrameFault::None) {
        row.request = m_state.text(frameFaultMessage(r.frameFault));
        row.answer = m_state.text(Text::TryMapDropped) + row.request;
    } else {
        row.request = describeRequest(r.pdu, m_state.texts);
        if (!r.forUs)
            row.answer = m_state.text(Text::TryMapIgnored) + QString::number(r.address);
        else if (r.answer.pdu.isEmpty() || (r.sent.isEmpty() && !r.broadcast))
            row.answer = QStringLiteral("no answer");
        else
            row.answer = describeAnswer(r.answer, m_state.texts);
        if (r.forUs && !r.answer.exception)
            row.mapping = describeMapping(m_converter->map(), r.pdu, m_state.texts).join(QStringLiteral("; "));
    }
    if (!r.injected.isEmpty())
        row.answer += QStringLiteral(" [%1]").arg(r.injected.join(QStringLiteral(", ")));
    m_log.append(row);
    // Removing the oldest entry also lowers m_logShown, so flushLog's count of fresh rows stays
    // right: with 5000 shown and one new entry, size goes 5001→5000 and shown 5000→4999, so one
    // row is fresh.
    if (m_log.size() > kLogRows) {
        m_log.removeFirst();
        m_logShown = qMax(0, m_logShown - 1);
    }
    scheduleRefresh();
}

// A master polling hard must not make the window insert a row per request:
// the new rows go in together, at most ten times a second.
void TryMapWindow::scheduleRefresh()
{
    if (!m_refresh->isActive())
        m_refresh->start();
}

// Adds only the entries added since the last flush, with repainting paused for the batch. Before
// appending, the oldest table rows are removed so the table never passes kLogRows; for example
// 5000 rows plus 3 fresh ones gives keep 4997, so 3 rows go from the top.
void TryMapWindow::flushLog()
{
    const int fresh = int(m_log.size()) - m_logShown;
    if (fresh <= 0)
        return;
    Tbl_Log->setUpdatesEnabled(false);
    const int keep = kLogRows - fresh;
    if (Tbl_Log->rowCount() > keep) {
        Tbl_Log->model()->removeRows(0, Tbl_Log->rowCount() - qMax(0, keep));
    }
    int at = Tbl_Log->rowCount();
    Tbl_Log->setRowCount(at + fresh);
    for (qsizetype i = m_log.size() - fresh; i < m_log.size(); ++i, ++at) {
        const LogRow &row = m_log[i];
        const QString cells[6] = {row.time, row.peer, row.frame, row.request, row.mapping, row.answer};
        for (int c = 0; c < 6; ++c)
            Tbl_Log->setItem(at, c, fixedItem(cells[c]));
    }
    m_logShown = int(m_log.size());
    Tbl_Log->setUpdatesEnabled(true);
    Tbl_Log->scrollToBottom();
}

// Replaces the marked set with this write's bytes, numbered from 1 to match the i + 1 check in
// refreshValues.
void TryMapWindow::outputsChanged(const QList<int> &bytes)
{
    m_changedOutputs = QSet<int>(bytes.begin(), bytes.end());
    m_unhighlight->start();
    scheduleRefresh();
}

// The table row is 0-based and the converter takes 1-based byte numbers. A parsed byte is sent,
// and refreshValues redraws the cell either way.
void TryMapWindow::inputEdited(int row, int column)
{
    if (m_filling || column != 1 || !m_converter)
        return;
    if (const auto v = parseByte(Tbl_Inputs->item(row, 1)->text()))
        m_converter->setInputByte(row + 1, quint8(*v));
    // A text that is no byte goes back to the byte's value.
    refreshValues();
}

// Only read rows take edits. Values from -32768 to 65535 are accepted, and a negative value is
// stored through quint16 as its 16-bit pattern; for example -1 becomes 65535.
void TryMapWindow::mapEdited(int row, int column)
{
    if (m_filling || column != 6 || !m_converter || row >= int(m_converter->map().readList.size()))
        return;
    const auto v = parseIntText(Tbl_Map->item(row, 6)->text().trimmed());
    if (v && *v >= -32768 && *v <= 65535)
        m_converter->setReadRow(row, quint16(*v));
    refreshValues();
}

void TryMapWindow::faultControlsChanged()
{
    if (!m_converter || m_filling)
        return;
    // Starts from the converter's own plan so a fault that is already on keeps the count it has
    // left instead of being reset.
    FaultPlan plan = m_converter->faults();
    for (int k = 0; k < FaultPlan::KindCount; ++k) {
        const bool on = CHK_Fault[k]->isChecked();
        // Off sets remaining to 0. On with nothing left takes the spin box count; if that is 0, a
        // disconnect gets 1 and other kinds get -1, which showFaults shows as on without writing a
        // count back.
        if (!on)
            plan.remaining[k] = 0;
        else if (plan.remaining[k] == 0)
            plan.remaining[k] = SE_Fault_Count[k]->value() > 0 ? SE_Fault_Count[k]->value()
                                // A connection closes once: at the next answer.
                                : k == FaultPlan::Disconnect ? 1
                                                             : -1;
        // The count can only be changed while its fault is off.
        SE_Fault_Count[k]->setEnabled(!on);
    }
    plan.delayMs = SE_Delay->value();
    plan.delayMaxMs = SE_Delay_Max->value();
    plan.exceptionCode = quint8(SE_Exception->value());
    m_converter->setFaults(plan);
}

// m_filling makes the toggled signal fired by setChecked stop at faultControlsChanged, so this
// mirror of the converter's plan is not sent back to it. Only positive counts are copied into the
// spin boxes.
void TryMapWindow::showFaults()
{
    // A fault that has run its count switches itself off here too.
    const QScopedValueRollback<bool> filling(m_filling, true);
    const FaultPlan plan = m_converter->faults();
    for (int k = 0; k < FaultPlan::KindCount; ++k) {
        CHK_Fault[k]->setChecked(plan.remaining[k] != 0);
        SE_Fault_Count[k]->setEnabled(plan.remaining[k] == 0);
        if (plan.remaining[k] > 0)
            SE_Fault_Count[k]->setValue(plan.remaining[k]);
    }
}

// Index 0 is serial, 1 pseudo-terminal and 2 TCP, the same order as the items added in retranslate
// and the mapping in start. While serving, every setting is locked.
void TryMapWindow::transportChanged()
{
    const int t = CB_Transport->currentIndex();
    const bool running = m_converter && m_converter->isRunning();
    CB_Device->setEnabled(!running && t == 0);
    CB_Baud->setEnabled(!running && t == 0);
    CB_Parity->setEnabled(!running && t == 0);
    E_Link->setEnabled(!running && t == 1);
    E_Address->setEnabled(!running && t == 2);
    SE_Port->setEnabled(!running && t == 2);
    CHK_Any_Unit->setEnabled(!running && t == 2);
    CHK_Line_Rate->setEnabled(!running);
    CB_Transport->setEnabled(!running);
}

// Without a converter it returns an empty string and shows nothing. With no baud override the baud
// is 0, and the parity keeps the ServeSettings default unless one is chosen. The button state
// follows isRunning after the attempt, not the returned status.
QString TryMapWindow::start()
{
    if (!m_converter)
        return {};
    ServeSettings s;
    s.transport = CB_Transport->currentIndex() == 0   ? Transport::Serial
                  : CB_Transport->currentIndex() == 1 ? Transport::Pty
                                                      : Transport::Tcp;
    s.device = CB_Device->currentText().trimmed();
    s.baud = chosenBaud(CB_Baud).value_or(0);
    if (const std::optional<Parity> parity = chosenParity(CB_Parity))
        s.parity = *parity;
    s.link = E_Link->text().trimmed();
    s.address = E_Address->text().trimmed();
    s.port = quint16(SE_Port->value());
    s.anyUnit = CHK_Any_Unit->isChecked();
    s.lineRate = CHK_Line_Rate->isChecked();
    s.options.readBackWrites = CHK_Read_Back->isChecked();
    const Status started = m_converter->start(s);
    const QString error = started ? QString() : m_state.text(started.fault());
    if (!error.isEmpty())
        MessageBox::error(this, error);
    setRunning(m_converter->isRunning());
    return error;
}

void TryMapWindow::stop()
{
    if (m_converter)
        m_converter->stop();
    setRunning(false);
}

// Start/Stop stays disabled until a converter exists. The endpoint text is only read from the
// converter while running, and transportChanged locks or unlocks the settings to match.
void TryMapWindow::setRunning(bool running)
{
    Btn_Start_Stop->setText(m_state.text(running ? Text::TryMapStop : Text::TryMapStart));
    Btn_Start_Stop->setEnabled(m_converter != nullptr);
    L_Endpoint->setText(running ? m_state.text(Text::TryMapServing) + m_converter->endpoint() : QString());
    transportChanged();
}

// Writes the header in the current language and every entry in m_log, with CRLF line ends, as
// UTF-8 preceded by the byte order mark.
QByteArray TryMapWindow::logCsv() const
{
    const AppState &s = m_state;
    QString text = QStringList{csvField(s.text(Text::TryMapTime)), csvField(s.text(Text::TryMapPeer)),
                               csvField(s.text(Text::TryMapFrame)), csvField(s.text(Text::TryMapRequest)),
                               csvField(s.text(Text::TryMapMapping)), csvField(s.text(Text::TryMapAnswer))}
                       .join(u',')
                   + QStringLiteral("\r\n");
    for (const LogRow &r : m_log)
        text += QStringList{csvField(r.time), csvField(r.peer), csvField(r.frame), csvField(r.request),
                            csvField(r.mapping), csvField(r.answer)}
                    .join(u',')
                + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Flushes first so the table matches the file. A failed save is shown as an error and returns
// false.
bool TryMapWindow::exportLog(const QString &path)
{
    flushLog();
    const SaveResult r = saveFileWhole(path, logCsv());
    if (!r)
        MessageBox::error(this, m_state.text(r.fault()));
    return r.ok();
}

// After the base class has shown the window, the window is kept inside the screen.
void TryMapWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    keepWithinScreen(this);
}

// Closing the window also stops serving, so the line or port does not stay in use while the window
// is gone.
void TryMapWindow::closeEvent(QCloseEvent *e)
{
    stop();
    e->accept();
}

} // namespace ru
