/*
 * A window that polls a slave as a Modbus master, over a serial port or TCP, following the poll
 * plan built from a loaded configuration's map, and shows each tag's last value, changes and
 * failures in a table. openConfiguration() loads the map and builds the plan, tags and table;
 * start() opens a ModbusMaster and a PollCycle on it. nextStep() then runs cycles and single
 * writes in turn, armed by the m_next timer after each cycleDone() and by transactionDone() after
 * a write. askWrite() and writeRow() hold at most one pending write in m_write until its answer
 * arrives. stop() tears down the cycle before the master and also runs on close and destruction.
 */
#include "ui/simulate/monitorwindow.h"

#include "core/access/maplist.h"
#include "core/app/appstate.h"
#include "core/lang/localeformat.h"
#include "core/lang/texts.h"
#include "core/modbus/slavesource.h"
#include "core/pargen/parameters.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"
#include "device/comports.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/readonlytable.h"
#include "ui/simulate/lineoverrides.h"
#include "words/parameterwords.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ru {

using namespace modbus;

namespace {

// Background for a value that differs from the previous cycle, and the colour of failure text.
const QColor kChanged(255, 230, 120);
const QColor kFailed(200, 0, 0);

enum Column { ColList,
              ColRegister,
              ColReference,
              ColMnemonic,
              ColValue,
              ColHex,
              ColHigh,
              ColLow,
              ColBlock,
              ColState,
              ColumnCount };

QString hex4(quint16 v)
{
    // For example 255 gives "0x00FF"; toUpper touches only the digits, as the prefix is added
    // afterwards.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

QString millis(const AppState &s, double micros)
{
    return shownDecimal(s.texts, micros / 1000.0, 2);
}

} // namespace

MonitorWindow::MonitorWindow(AppState &state, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
{
    setObjectName(QStringLiteral("TFMonitor"));
    buildControls();
    retranslate();
}

MonitorWindow::~MonitorWindow()
{
    // Stopping closes the port before the window's widgets and timer are destroyed.
    stop();
}

void MonitorWindow::buildControls()
{
    auto *top = newScrollingContent(this);

    auto *grid = new QGridLayout;
    top->addLayout(grid);
    L_Line = newPlainLabel(this, QStringLiteral("L_Line"));
    CB_Line = new QComboBox(this);
    CB_Line->setObjectName(QStringLiteral("CB_Line"));
    L_Port = newPlainLabel(this, QStringLiteral("L_Port"));
    // The ports the system lists; any other, a pty or an adapter with an
    // unusual name, is typed as its path.
    CB_Port = new QComboBox(this);
    CB_Port->setObjectName(QStringLiteral("CB_Port"));
    CB_Port->setEditable(true);
    CB_Port->addItems(listComPorts());
    CB_Port->setMinimumContentsLength(14);
    L_Baud = newPlainLabel(this, QStringLiteral("L_Baud"));
    CB_Baud = new QComboBox(this);
    CB_Baud->setObjectName(QStringLiteral("CB_Baud"));
    L_Parity = newPlainLabel(this, QStringLiteral("L_Parity"));
    CB_Parity = new QComboBox(this);
    CB_Parity->setObjectName(QStringLiteral("CB_Parity"));
    L_Host = newPlainLabel(this, QStringLiteral("L_Host"));
    E_Host = new QLineEdit(QStringLiteral("127.0.0.1:502"), this);
    E_Host->setObjectName(QStringLiteral("E_Host"));
    L_Slave = newPlainLabel(this, QStringLiteral("L_Slave"));
    SE_Slave = new QSpinBox(this);
    SE_Slave->setObjectName(QStringLiteral("SE_Slave"));
    // The slave id is sent as a quint8 in start(), which this range fits.
    SE_Slave->setRange(0, 255);
    L_Timeout = newPlainLabel(this, QStringLiteral("L_Timeout"));
    SE_Timeout = new QSpinBox(this);
    SE_Timeout->setObjectName(QStringLiteral("SE_Timeout"));
    SE_Timeout->setRange(10, 60000);
    SE_Timeout->setValue(1000);
    L_Interval = newPlainLabel(this, QStringLiteral("L_Interval"));
    SE_Interval = new QSpinBox(this);
    SE_Interval->setObjectName(QStringLiteral("SE_Interval"));
    // Milliseconds between cycle starts; 0 polls back to back.
    SE_Interval->setRange(0, 3600000);
    SE_Interval->setValue(1000);
    Btn_Start_Stop = new QPushButton(this);
    Btn_Start_Stop->setObjectName(QStringLiteral("Btn_Start_Stop"));
    Btn_Write = new QPushButton(this);
    Btn_Write->setObjectName(QStringLiteral("Btn_Write"));

    grid->addWidget(L_Line, 0, 0);
    grid->addWidget(CB_Line, 0, 1);
    grid->addWidget(L_Port, 0, 2);
    grid->addWidget(CB_Port, 0, 3);
    grid->addWidget(L_Baud, 0, 4);
    grid->addWidget(CB_Baud, 0, 5);
    grid->addWidget(L_Parity, 0, 6);
    grid->addWidget(CB_Parity, 0, 7);
    grid->addWidget(L_Slave, 1, 0);
    grid->addWidget(SE_Slave, 1, 1);
    grid->addWidget(L_Host, 1, 2);
    grid->addWidget(E_Host, 1, 3);
    grid->addWidget(L_Timeout, 1, 4);
    grid->addWidget(SE_Timeout, 1, 5);
    grid->addWidget(L_Interval, 1, 6);
    grid->addWidget(SE_Interval, 1, 7);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Btn_Start_Stop);
    buttons->addWidget(Btn_Write);
    buttons->addStretch(1);
    top->addLayout(buttons);

    L_Cycle = newPlainLabel(this, QStringLiteral("L_Cycle"));
    L_Cycle->setWordWrap(true);
    L_Counters = newPlainLabel(this, QStringLiteral("L_Counters"));
    L_Counters->setWordWrap(true);
    L_Write_Result = newPlainLabel(this, QStringLiteral("L_Write_Result"));
    L_Write_Result->setWordWrap(true);
    for (QLabel *l : {L_Cycle, L_Counters, L_Write_Result}) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        top->addWidget(l);
    }

    Tbl_Monitor = newReadOnlyTable(this, "Tbl_Monitor", ColumnCount);
    Tbl_Monitor->setSelectionMode(QAbstractItemView::SingleSelection);
    Tbl_Monitor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tbl_Monitor->setMinimumHeight(160);
    top->addWidget(Tbl_Monitor, 1);

    setTabOrder(CB_Line, CB_Port);
    setTabOrder(CB_Port, CB_Baud);
    setTabOrder(CB_Baud, CB_Parity);
    setTabOrder(CB_Parity, SE_Slave);
    setTabOrder(SE_Slave, E_Host);
    setTabOrder(E_Host, SE_Timeout);
    setTabOrder(SE_Timeout, SE_Interval);
    setTabOrder(SE_Interval, Btn_Start_Stop);
    setTabOrder(Btn_Start_Stop, Btn_Write);
    setTabOrder(Btn_Write, Tbl_Monitor);

    // Single-shot, so each cycle end or write arms the next step anew.
    m_next = new QTimer(this);
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, [this] { nextStep(); });
    // lineChanged() only enables or disables the fields that belong to the chosen line;
    // setPolling() runs it too.
    connect(CB_Line, &QComboBox::currentIndexChanged, this, [this] { lineChanged(); });
    connect(Btn_Start_Stop, &QPushButton::clicked, this, [this] {
        if (polling())
            stop();
        else
            start();
    });
    connect(Btn_Write, &QPushButton::clicked, this, [this] { askWrite(); });
    connect(Tbl_Monitor, &QTableWidget::itemSelectionChanged, this, [this] { updateWriteButton(); });
    // Activating a row asks for a write at once; askWrite() itself rejects read rows and the idle
    // state.
    connect(Tbl_Monitor, &QTableWidget::cellActivated, this, [this] { askWrite(); });

    resizeWithinScreen(this, QSize(980, 640));
}

void MonitorWindow::retranslate()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(Text::MonitorTitle) + (s.activeProject.isEmpty() ? QString() : QStringLiteral(" - ") + s.activeProject));
    L_Line->setText(s.text(Text::MonitorLine));
    // Keeps the chosen line across the rebuild; the -1 of the first fill becomes serial.
    const int line = CB_Line->currentIndex();
    CB_Line->clear();
    CB_Line->addItems({s.text(Text::MonitorSerialPort), s.text(Text::TryMapTcp)});
    CB_Line->setCurrentIndex(line < 0 ? 0 : line);
    L_Port->setText(s.text(Text::MonitorSerialPort));
    L_Baud->setText(s.text(Text::TryMapBaud));
    L_Parity->setText(s.text(Text::TryMapParity));
    fillLineOverrides(CB_Baud, CB_Parity, s);
    L_Host->setText(s.text(Text::MonitorHost));
    L_Slave->setText(s.text(Text::MonitorSlave));
    L_Timeout->setText(s.text(Text::MonitorTimeout));
    L_Interval->setText(s.text(Text::MonitorInterval));
    Btn_Write->setText(literalMnemonicText(s.text(Text::MonitorWrite)));
    Tbl_Monitor->setHorizontalHeaderLabels({s.text(Text::TryMapList), s.text(Text::TryMapRegister), s.text(Text::TryMapReference),
                                            s.text(Text::TryMapMnemonic), s.text(Text::TryMapValue), s.text(Text::MonitorHex),
                                            s.text(Text::TryMapHigh), s.text(Text::TryMapLow), s.text(Text::MonitorBlock),
                                            s.text(Text::MonitorState)});
    // The list column holds translated text, so existing rows are rewritten; the bound on m_tags
    // covers a table not yet refilled.
    for (int r = 0; r < Tbl_Monitor->rowCount() && r < int(m_tags.size()); ++r)
        setFixedCell(Tbl_Monitor, r, ColList, s.text(m_tags[size_t(r)].list == MapList::Read ? Text::TryMapReadList : Text::TryMapWriteList));
    // Refreshes the start/stop text and enabled states in the new language.
    setPolling(polling());
    if (!polling())
        showIdle();
}

bool MonitorWindow::openConfiguration(const QString &folder)
{
    // Polling stops first so no cycle runs against a plan being replaced; on a load failure the
    // old map stays, but polling is already stopped.
    stop();
    SlaveSource source = loadConfigurationSlave(folder, true);
    if (!source.ok) {
        MessageBox::error(this, m_state.text(source.fault));
        return false;
    }
    m_map = std::move(source.map);
    m_plan = makePollPlan(*m_map);
    // From here m_tags is indexed by table row, which fillTable(), askWrite() and writeRow() rely
    // on.
    m_tags = makeTags(*m_map, m_plan);
    SE_Slave->setValue(m_map->slaveId);
    // Old values would mark changes against another map, so the last values and the cycle count
    // start over.
    m_last.clear();
    m_cycles = 0;
    L_Write_Result->clear();
    L_Counters->clear();
    fillTable();
    // retranslate() refreshes the title and the start button, which is enabled only now that a map
    // exists.
    retranslate();
    return true;
}

void MonitorWindow::fillTable()
{
    // Dropping all rows first discards the old items, so no stale value or colour carries over to
    // the new map.
    Tbl_Monitor->setRowCount(0);
    Tbl_Monitor->setRowCount(int(m_tags.size()));
    m_readRow.clear();
    for (size_t i = 0; i < m_tags.size(); ++i) {
        const Tag &t = m_tags[i];
        const int r = int(i);
        const bool read = t.list == MapList::Read;
        // Only read tags get a register lookup, which cycleDone() uses to find rows; if two read
        // tags share an address, the later row wins.
        if (read)
            m_readRow[t.address] = r;
        setFixedCell(Tbl_Monitor, r, ColList, m_state.text(read ? Text::TryMapReadList : Text::TryMapWriteList));
        setFixedCell(Tbl_Monitor, r, ColRegister, QString::number(t.address));
        setFixedCell(Tbl_Monitor, r, ColReference, conventionalReference(t.address));
        setFixedCell(Tbl_Monitor, r, ColMnemonic, t.mnemonic);
        setFixedCell(Tbl_Monitor, r, ColValue, QString());
        setFixedCell(Tbl_Monitor, r, ColHex, QString());
        setFixedCell(Tbl_Monitor, r, ColHigh, byteNumbers(t.high));
        setFixedCell(Tbl_Monitor, r, ColLow, byteNumbers(t.low));
        setFixedCell(Tbl_Monitor, r, ColBlock,
                t.block >= 0 ? QStringLiteral("%1 (%2)").arg(t.block + 1).arg(blockSpan(m_plan.blocks[size_t(t.block)])) : QString());
        setFixedCell(Tbl_Monitor, r, ColState, QString());
    }
    Tbl_Monitor->resizeColumnsToContents();
    // The value columns are empty until the first answer: room for the
    // widest value now, so that no value comes elided.
    const QFontMetrics fm(Tbl_Monitor->font());
    // Two digit widths of margin on top of the widest text.
    const int pad = 2 * fm.horizontalAdvance(u'0');
    Tbl_Monitor->setColumnWidth(ColValue, qMax(Tbl_Monitor->columnWidth(ColValue), fm.horizontalAdvance(QStringLiteral("65535")) + pad));
    Tbl_Monitor->setColumnWidth(ColHex, qMax(Tbl_Monitor->columnWidth(ColHex), fm.horizontalAdvance(QStringLiteral("0xFFFF")) + pad));
}

void MonitorWindow::lineChanged()
{
    // Index 1 is TCP, in the order retranslate() fills the line list.
    const bool tcp = CB_Line->currentIndex() == 1;
    // All connection fields are frozen while polling; the interval stays editable, as cycleDone()
    // reads it after each cycle.
    const bool idle = !polling();
    CB_Line->setEnabled(idle);
    CB_Port->setEnabled(idle && !tcp);
    CB_Baud->setEnabled(idle && !tcp);
    CB_Parity->setEnabled(idle && !tcp);
    E_Host->setEnabled(idle && tcp);
    SE_Slave->setEnabled(idle);
    SE_Timeout->setEnabled(idle);
}

void MonitorWindow::setPolling(bool on)
{
    Btn_Start_Stop->setText(m_state.text(on ? Text::TryMapStop : Text::TryMapStart));
    // Start needs a loaded map; the same button stops, and polling always has a map.
    Btn_Start_Stop->setEnabled(m_map.has_value());
    lineChanged();
    updateWriteButton();
}

void MonitorWindow::showIdle()
{
    L_Cycle->setText(m_map ? m_state.text(Text::MonitorIdle).arg(millis(m_state, m_plan.readMicros)) : QString());
}

void MonitorWindow::updateWriteButton()
{
    const int r = Tbl_Monitor->currentRow();
    // currentRow can stay set with nothing selected, so the row must also be selected.
    const bool writeRow = r >= 0 && r < int(m_tags.size()) && m_tags[size_t(r)].list == MapList::Write
                          && Tbl_Monitor->selectionModel()->isRowSelected(r, {});
    // One write at a time: the button stays off while a write is pending.
    Btn_Write->setEnabled(polling() && writeRow && !m_write);
}

QString MonitorWindow::start()
{
    // Returns an empty string both when nothing is started here and on success; only a failure
    // returns text.
    if (!m_map || polling())
        return {};
    MasterSettings s;
    s.tcp = CB_Line->currentIndex() == 1;
    QString error;
    if (s.tcp) {
        // host, host:port, [v6] or [v6]:port; a bare v6 address has no port.
        const QString text = E_Host->text().trimmed();
        QString host = text;
        const qsizetype colon = text.lastIndexOf(u':');
        if (colon >= 0 && (text.count(u':') == 1 || text.startsWith(u'['))) {
            host = text.left(colon);
            const auto port = parseIntText(text.mid(colon + 1));
            if (!port || *port < 1 || *port > 65535)
                host.clear();
            else
                s.port = quint16(*port);
        }
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        if (host.isEmpty())
            error = m_state.text(Text::MonitorBadHost).arg(text);
        s.host = host;
    } else {
        const QString port = CB_Port->currentText().trimmed();
        if (port.isEmpty())
            error = m_state.text(Text::MonitorNoPort);
        s.device = portDevicePath(port);
        // An override left at "as configured" falls back to the configuration's baud and parity.
        s.baud = chosenBaud(CB_Baud).value_or(m_map->baud);
        s.parity = chosenParity(CB_Parity).value_or(m_map->parity);
    }
    s.slave = quint8(SE_Slave->value());
    // Framing and data bits always come from the configuration; they have no override.
    s.framing = m_map->framing;
    s.dataBits = m_map->dataBits;
    s.timeoutMs = SE_Timeout->value();
    if (error.isEmpty()) {
        m_master = std::make_unique<ModbusMaster>();
        // A busy or forbidden port fails here, with the system's reason.
        if (const Status opened = m_master->open(s); !opened) {
            error = m_state.text(opened.fault());
            m_master.reset();
        }
    }
    // A failure shows in the window and in a message box, and is returned for callers that start
    // without the button.
    if (!error.isEmpty()) {
        L_Cycle->setText(error);
        MessageBox::error(this, error);
        setPolling(false);
        return error;
    }
    // The cycle holds the master by reference, so stop() resets the cycle before the master.
    m_cycle = std::make_unique<PollCycle>(*m_master, m_plan);
    connect(m_cycle.get(), &PollCycle::cycleDone, this, [this](const CycleResult &r) { cycleDone(r); });
    connect(m_master.get(), &ModbusMaster::finished, this, [this](const Transaction &t) { transactionDone(t); });
    m_cycles = 0;
    m_last.clear();
    L_Counters->clear();
    setPolling(true);
    // The first cycle starts at once; later ones are armed from cycleDone().
    nextStep();
    return {};
}

void MonitorWindow::stop()
{
    // The timer stops first so a pending step cannot run while the master is torn down.
    m_next->stop();
    if (m_master) {
        m_master->close();
        m_cycle.reset();
        m_master.reset();
    }
    // A write not yet answered is dropped, and no writeFinished is emitted for it.
    m_write.reset();
    m_writeSent = false;
    setPolling(false);
    showIdle();
}

// A write waits for the cycle running to end, then goes before the next.
void MonitorWindow::nextStep()
{
    // Nothing starts while a cycle or a single request is in flight; whatever finishes it calls
    // back here. m_cycle exists whenever m_master does, so it is only used after that check.
    if (!m_master || m_cycle->running() || m_master->busy())
        return;
    if (m_write && !m_writeSent) {
        // Marked sent before sending so a later call cannot send it twice; its answer comes back
        // through transactionDone().
        m_writeSent = true;
        m_master->send(writeSingleRequest(m_tags[size_t(m_write->row)].address, m_write->value));
        return;
    }
    m_cycle->start();
}

QString MonitorWindow::where() const
{
    // Needs a master; callers use it only while polling.
    const MasterSettings &m = m_master->settings();
    if (m.tcp)
        return m_state.text(Text::MonitorEndpointTcp).arg(m.slave).arg(m.host).arg(m.port);
    const QStringList parities = shownItems(parGenParameterOf(&ParGen::Ser_Par), m_state.texts);
    // The parity text comes from the same list as the override box, so parityItem must index it
    // the same way; an index outside the list gives an empty string.
    return m_state.text(Text::MonitorEndpointSerial)
        .arg(QString::number(m.slave), m.device, QString::number(m.baud), parities.value(parityItem(m.parity)),
             m.framing == Framing::Rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII"));
}

QString MonitorWindow::exceptionReason(quint8 code) const
{
    int text = -1;
    switch (code) {
    case 0x01: text = Text::MonitorExIllegalFunction; break;
    case 0x02: text = Text::MonitorExIllegalAddress; break;
    case 0x03: text = Text::MonitorExIllegalValue; break;
    case 0x04: text = Text::MonitorExDeviceFailure; break;
    case 0x06: text = Text::MonitorExBusy; break;
    case 0x0A: text = Text::MonitorExGatewayPath; break;
    case 0x0B: text = Text::MonitorExGatewayTarget; break;
    default: break;
    }
    // For example code 2 shows as "02"; a code with no known reason still shows its number.
    const QString code2 = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return m_state.text(Text::ModbusException).arg(code2, text < 0 ? QString() : m_state.text(text));
}

QString MonitorWindow::failure(const Transaction &t) const
{
    // Checked in order: link failure, then no answer with any wrong-slave or garbled frames seen,
    // then an exception code. An empty result means the transaction succeeded.
    if (t.outcome == Transaction::LinkFailed)
        return m_state.text(Text::MonitorLinkFailed).arg(where(), t.linkError);
    if (t.outcome == Transaction::NoAnswer) {
        QStringList parts{m_state.text(Text::MonitorNoAnswer).arg(where()).arg(m_master->settings().timeoutMs).arg(t.tries)};
        if (t.otherSlave)
            parts << m_state.text(Text::MonitorOtherSlave).arg(t.otherSlave).arg(t.lastOtherSlave);
        if (t.garbled)
            parts << m_state.text(Text::MonitorGarbled).arg(t.garbled);
        return parts.join(QStringLiteral("; "));
    }
    if (t.exception)
        return exceptionReason(t.exception);
    return {};
}

void MonitorWindow::cycleDone(const CycleResult &r)
{
    ++m_cycles;
    // Updates are held off so the whole cycle repaints once.
    Tbl_Monitor->setUpdatesEnabled(false);
    for (const BlockResult &b : r.blocks) {
        const PlanBlock &block = m_plan.blocks[size_t(b.block)];
        const QString failed = failure(b.transaction);
        // Each register of the block is mapped back to its read row; registers covered by the
        // block but by no read tag are skipped.
        for (int i = 0; i < block.count; ++i) {
            const quint16 reg = quint16(block.start + i);
            const auto row = m_readRow.find(reg);
            if (row == m_readRow.end())
                continue;
            const int tr = row->second;
            QTableWidgetItem *state = Tbl_Monitor->item(tr, ColState);
            if (!failed.isEmpty()) {
                // The last value stays, the reason beside it says it is stale.
                state->setText(m_state.text(Text::MonitorBlockFault).arg(QString::number(b.block + 1), blockSpan(block), failed));
                state->setToolTip(state->text()); // a long reason shows whole there
                state->setForeground(kFailed);
                // The changed highlight is cleared so a stale value is not shown as a fresh
                // change.
                for (int c : {ColValue, ColHex})
                    Tbl_Monitor->item(tr, c)->setBackground(QBrush());
                continue;
            }
            state->setText(QString());
            state->setToolTip(QString());
            state->setForeground(QBrush());
            const auto v = r.values.find(reg);
            // A register with no value in a good block keeps its old cells.
            if (v == r.values.end())
                continue;
            const auto before = m_last.find(reg);
            // The first value seen for a register is never marked as changed, as nothing came
            // before it.
            const bool changed = before != m_last.end() && before->second != v->second;
            setFixedCell(Tbl_Monitor, tr, ColValue, QString::number(v->second));
            setFixedCell(Tbl_Monitor, tr, ColHex, hex4(v->second));
            for (int c : {ColValue, ColHex}) {
                QTableWidgetItem *it = Tbl_Monitor->item(tr, c);
                it->setBackground(changed ? QBrush(kChanged) : QBrush());
                it->setToolTip(changed ? m_state.text(Text::MonitorChanged) : QString());
            }
            // m_last updates only on success, so after a failure the next good value is compared
            // with the last good one.
            m_last[reg] = v->second;
        }
    }
    Tbl_Monitor->setUpdatesEnabled(true);
    L_Cycle->setText(m_state.text(Text::MonitorCycle)
                         .arg(QString::number(m_cycles), millis(m_state, double(r.micros)), millis(m_state, double(r.requestMicros)),
                              millis(m_state, m_plan.readMicros)));
    const MasterCounters &c = m_master->counters();
    L_Counters->setText(m_state.text(Text::MonitorCounters)
                            .arg(QString::number(c.requests), QString::number(c.answers), QString::number(c.exceptions),
                                 QString::number(c.timeouts), QString::number(c.garbled), QString::number(c.otherSlave)));
    emit cycleShown();
    // A serial port that failed (unplugged, taken away) stays failed: stop
    // and say so rather than fail every interval. TCP reconnects.
    const bool dead = !r.blocks.empty() && r.blocks.back().transaction.outcome == Transaction::LinkFailed
                      && !m_master->settings().tcp;
    if (dead) {
        const QString why = failure(r.blocks.back().transaction);
        stop();
        L_Cycle->setText(why);
        return;
    }
    // Each cycle starts an interval after the one before it started; a
    // write asked for meanwhile goes at once.
    m_next->start(m_write ? 0 : int(qMax<qint64>(0, SE_Interval->value() - r.micros / 1000)));
}

void MonitorWindow::transactionDone(const Transaction &t)
{
    // Only the answer to a pending, sent write is handled here; other transactions the master
    // finishes are ignored.
    if (!m_write || !m_writeSent)
        return;
    // The pending write is copied and cleared first, so updateWriteButton() and nextStep() see
    // none pending.
    const PendingWrite w = *m_write;
    m_write.reset();
    m_writeSent = false;
    const Tag &tag = m_tags[size_t(w.row)];
    // A write must be answered with an exact echo of its request; an answered frame that differs,
    // with no exception, reports no echo.
    const bool ok = t.outcome == Transaction::Answered && !t.exception && t.answer == t.request;
    QString why = failure(t);
    if (!ok && why.isEmpty())
        why = m_state.text(Text::MonitorNoEcho);
    QPalette look = palette();
    if (ok) {
        L_Write_Result->setText(m_state.text(Text::MonitorWritten)
                                    .arg(QString::number(w.value), hex4(w.value), QString::number(tag.address),
                                         conventionalReference(tag.address), tag.mnemonic));
        // On success the cells show the written value at once, without waiting for the next read.
        setFixedCell(Tbl_Monitor, w.row, ColValue, QString::number(w.value));
        setFixedCell(Tbl_Monitor, w.row, ColHex, hex4(w.value));
        setFixedCell(Tbl_Monitor, w.row, ColState, QString());
        Tbl_Monitor->item(w.row, ColState)->setForeground(QBrush());
    } else {
        L_Write_Result->setText(m_state.text(Text::MonitorNotWritten)
                                    .arg(QString::number(tag.address), conventionalReference(tag.address), tag.mnemonic, why));
        look.setColor(QPalette::WindowText, kFailed);
        setFixedCell(Tbl_Monitor, w.row, ColState, why);
        Tbl_Monitor->item(w.row, ColState)->setForeground(kFailed);
    }
    L_Write_Result->setPalette(look);
    updateWriteButton();
    emit writeFinished(ok);
    // Deferred to the event loop, so nextStep() runs after this handler of the master's signal has
    // returned.
    QTimer::singleShot(0, this, [this] { nextStep(); });
}

void MonitorWindow::askWrite()
{
    const int r = Tbl_Monitor->currentRow();
    // The same checks as writeRow(), made before the dialog so none opens for a read row or while
    // a write is pending.
    if (!polling() || r < 0 || r >= int(m_tags.size()) || m_tags[size_t(r)].list != MapList::Write || m_write)
        return;
    const Tag &tag = m_tags[size_t(r)];
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("WriteValueDialog"));
    dialog.setWindowTitle(m_state.text(Text::MonitorWriteTitle));
    dialog.setLabelText(m_state.text(Text::MonitorWritePrompt)
                            .arg(QString::number(tag.address), conventionalReference(tag.address), tag.mnemonic));
    dialog.setOkButtonText(m_state.text(Text::NewConfigurationOk));
    dialog.setCancelButtonText(m_state.text(Text::NewConfigurationCancel));
    dialog.setInputMode(QInputDialog::TextInput);
    // Pre-filled with the shown value when the cell exists.
    dialog.setTextValue(Tbl_Monitor->item(r, ColValue) ? Tbl_Monitor->item(r, ColValue)->text() : QString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.textValue().trimmed();
    const auto value = parseIntText(text);
    // Both signed and unsigned 16-bit values are accepted; writeRow() turns them into the same 16
    // bits.
    if (!value || *value < -32768 || *value > 65535) {
        MessageBox::error(this, m_state.text(Text::MonitorBadValue).arg(text));
        return;
    }
    writeRow(r, *value);
}

bool MonitorWindow::writeRow(int row, int value)
{
    if (!polling() || row < 0 || row >= int(m_tags.size()) || m_tags[size_t(row)].list != MapList::Write || m_write
        || value < -32768 || value > 65535)
        return false;
    const Tag &tag = m_tags[size_t(row)];
    // For example -1 becomes 65535 and 32768 stays 32768.
    const quint16 v = quint16(value);
    // The row and the device, named before anything reaches a plant.
    const QString question = m_state.text(Text::MonitorWriteConfirm)
                                 .arg(QString::number(v), hex4(v), QString::number(tag.address), conventionalReference(tag.address),
                                      tag.mnemonic, where());
    // Polling is checked again because the modal confirm box runs the event loop, and polling may
    // have stopped while it was open.
    if (!MessageBox::confirm(this, question) || !polling())
        return false;
    m_write = PendingWrite{row, v};
    m_writeSent = false;
    updateWriteButton();
    // While a cycle runs, the write waits for its end; between cycles, it
    // goes now, before the next.
    if (!m_cycle->running()) {
        // The interval wait is cut short; after the answer, transactionDone() resumes the cycles.
        m_next->stop();
        nextStep();
    }
    return true;
}

void MonitorWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Runs after the base show so the window's final geometry is known.
    keepWithinScreen(this);
}

void MonitorWindow::closeEvent(QCloseEvent *e)
{
    // Closing stops polling and releases the port before the close is accepted.
    stop();
    e->accept();
}

} // namespace ru
