/*
 * Shows, for a virtual converter being served, which map rows a master never read or wrote, how
 * many requests were refused of each kind with up to twenty of them spelled out, and the master's
 * observed cycle against the poll plan's read time. watch() builds a CoverageRecorder on the
 * converter's map, attaches it, and builds the poll plan from the same map. The recorder's changed
 * signal only arms a 250 ms single-shot timer, so a burst of requests leads to one refresh().
 * refresh() rebuilds both tables from the recorder each time, and retranslate() ends in refresh()
 * so the texts held in cells follow the language.
 */
#include "ui/simulate/coverageview.h"

#include "core/app/appstate.h"
#include "core/lang/localeformat.h"
#include "core/lang/texts.h"
#include "core/modbus/virtualconverter.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/readonlytable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ru {

using namespace modbus;

namespace {

// "03: 100–104 (2×)", the request as the master sent it.
QString requestText(const std::tuple<quint8, quint16, quint16, quint8> &key, quint64 times, Refusal kind)
{
    // The key is (function, start, count, unit); for example function 3, start 100, count 5 and
    // times 2 give "03: 100–104 (2×)".
    const auto &[function, start, count, unit] = key;
    QString s = QStringLiteral("%1").arg(function, 2, 10, QLatin1Char('0'));
    // A count of zero shows no address part, and a count of 1 shows the start alone. The end is
    // computed in int, so start 65535 with count 2 shows 65536 instead of wrapping to 0.
    if (count > 0)
        s += count == 1 ? QStringLiteral(": %1").arg(start) : QStringLiteral(": %1–%2").arg(start).arg(int(start) + count - 1);
    // The unit is shown only for wrong-unit refusals, where it is what made the request refused.
    if (kind == Refusal::WrongUnit)
        s += QStringLiteral(" @%1").arg(unit);
    if (times > 1)
        s += QStringLiteral(" (%1×)").arg(times);
    return s;
}

} // namespace

CoverageView::CoverageView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Tab_Coverage"));
    auto *layout = new QVBoxLayout(this);
    L_Coverage_Cycle = newPlainLabel(this, QStringLiteral("L_Coverage_Cycle"));
    L_Coverage_Cycle->setWordWrap(true);
    L_Never_Touched = newPlainLabel(this, QStringLiteral("L_Never_Touched"));
    L_Never_Touched->setWordWrap(true);
    Tbl_Never_Touched = newReadOnlyTable(this, "Tbl_Never_Touched", 4);
    Tbl_Never_Touched->setEditTriggers(QAbstractItemView::NoEditTriggers);
    L_Refused = newPlainLabel(this, QStringLiteral("L_Refused"));
    Tbl_Refused = newReadOnlyTable(this, "Tbl_Refused", 3);
    Tbl_Refused->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Kind, count, the requests: the caption above says it all. The kind
    // and the count are read whole; the requests take the rest.
    Tbl_Refused->horizontalHeader()->setVisible(false);
    Tbl_Refused->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Tbl_Refused->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Rows take the height of their contents, so a long request list in column 2 is not cut to one
    // line.
    Tbl_Refused->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Btn_Clear_Coverage = new QPushButton(this);
    Btn_Clear_Coverage->setObjectName(QStringLiteral("Btn_Clear_Coverage"));
    layout->addWidget(L_Coverage_Cycle);
    layout->addWidget(L_Never_Touched);
    layout->addWidget(Tbl_Never_Touched, 3);
    layout->addWidget(L_Refused);
    layout->addWidget(Tbl_Refused, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_Clear_Coverage);
    layout->addLayout(buttons);

    // A master polling fast would redraw the tables for every request.
    m_refresh = new QTimer(this);
    // Single-shot: the first change starts it, and changes while it runs are ignored in watch(),
    // so the view refreshes at most once per 250 ms.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(250);
    connect(m_refresh, &QTimer::timeout, this, &CoverageView::refresh);
    connect(Btn_Clear_Coverage, &QPushButton::clicked, this, [this] {
        // With no recorder yet, the button only redraws the empty state.
        if (m_recorder)
            m_recorder->clear();
        refresh();
    });
    retranslate();
}

CoverageView::~CoverageView() = default;

void CoverageView::watch(VirtualConverter &vc)
{
    // Replacing the recorder destroys the previous one, and with it the connection from its
    // changed signal, so only the latest converter feeds this view.
    m_recorder = std::make_unique<CoverageRecorder>(vc.map());
    m_recorder->attach(vc);
    // The plan supplies the read-time floor that refresh() shows beside the observed cycle.
    m_plan = makePollPlan(vc.map());
    connect(m_recorder.get(), &CoverageRecorder::changed, this, [this] {
        if (!m_refresh->isActive())
            m_refresh->start();
    });
    refresh();
}

void CoverageView::retranslate()
{
    const AppState &s = m_state;
    L_Refused->setText(s.text(Text::TryMapRefusedCaption));
    Tbl_Never_Touched->setHorizontalHeaderLabels({s.text(Text::TryMapList), s.text(Text::TryMapRegister),
                                                  s.text(Text::TryMapReference), s.text(Text::TryMapMnemonic)});
    Btn_Clear_Coverage->setText(s.text(Text::TryMapClearLog));
    refresh();
}

void CoverageView::refresh()
{
    const AppState &s = m_state;
    // readMicros is in microseconds and is shown as milliseconds with two decimals.
    const QString floor = shownDecimal(s.texts, m_plan.readMicros / 1000.0, 2);
    // -1 stands for no recorder; any negative value, from either source, picks the cycle-not-seen
    // text.
    const double cycle = m_recorder ? m_recorder->observedCycleMs() : -1;
    L_Coverage_Cycle->setText(cycle < 0 ? s.text(Text::TryMapCycleNotSeen).arg(floor)
                                        : s.text(Text::TryMapCycleSeen).arg(shownDecimal(s.texts, cycle, 0), floor));
    int rows = 0;
    if (m_recorder) {
        const SlaveMap &m = m_recorder->map();
        for (MapList list : kMapLists) {
            const bool read = list == MapList::Read;
            const std::vector<MapRow> &mapRows = m.rows(list);
            // The counts are indexed like the map's rows of the same list; a zero count marks a
            // row that no request reached.
            const std::vector<quint64> &counts = read ? m_recorder->reads() : m_recorder->writes();
            for (size_t i = 0; i < mapRows.size(); ++i) {
                if (counts[i])
                    continue;
                // Rows are added only as needed while filling; the surplus from an earlier refresh
                // is dropped once after the loop.
                Tbl_Never_Touched->setRowCount(qMax(Tbl_Never_Touched->rowCount(), rows + 1));
                setFixedCell(Tbl_Never_Touched, rows, 0, s.text(read ? Text::TryMapReadList : Text::TryMapWriteList));
                setFixedCell(Tbl_Never_Touched, rows, 1, QString::number(mapRows[i].address));
                setFixedCell(Tbl_Never_Touched, rows, 2, conventionalReference(mapRows[i].address));
                setFixedCell(Tbl_Never_Touched, rows, 3, mapRows[i].mnemonic);
                ++rows;
            }
        }
    }
    Tbl_Never_Touched->setRowCount(rows);
    // Without a recorder the never-touched caption stays even over an empty table; the all-touched
    // text needs a recorder and zero rows.
    L_Never_Touched->setText(s.text(m_recorder && rows == 0 ? Text::TryMapAllTouched : Text::TryMapNeverTouched));

    // Indexed by Refusal value, so this order must match the order of the Refusal enum.
    const int kinds[int(Refusal::Count)] = {Text::TryMapRefusedHole, Text::TryMapRefusedOverLimit, Text::TryMapRefusedFunction,
                                            Text::TryMapRefusedUnit, Text::TryMapRefusedMalformed};
    Tbl_Refused->setRowCount(int(Refusal::Count));
    for (int k = 0; k < int(Refusal::Count); ++k) {
        QStringList requests;
        quint64 count = 0;
        if (m_recorder) {
            count = m_recorder->refused(Refusal(k));
            for (const auto &[key, times] : m_recorder->refusedRequests(Refusal(k))) {
                // At twenty listed requests an ellipsis ends the list, while the count column
                // still shows the full total.
                if (requests.size() == 20) {
                    requests << QStringLiteral("…");
                    break;
                }
                requests << requestText(key, times, Refusal(k));
            }
        }
        setFixedCell(Tbl_Refused, k, 0, s.text(kinds[k]));
        setFixedCell(Tbl_Refused, k, 1, QString::number(count));
        setFixedCell(Tbl_Refused, k, 2, requests.join(QStringLiteral("; ")));
    }
}

} // namespace ru
