#pragma once
// The Coverage tab of "Try the map…": the rows a master never read or
// wrote, the requests refused by kind, and the master's cycle against the
// poll plan's floor, so a SCADA configured from the tag list is proven
// against the map before anyone drives to the plant.
#include "core/modbus/coverage.h"
#include "core/modbus/pollplan.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace ru {

class AppState;

namespace modbus {
class VirtualConverter;
}

class CoverageView : public QWidget {
    Q_OBJECT
public:
    explicit CoverageView(AppState &state, QWidget *parent = nullptr);
    ~CoverageView() override;

    // Records what `vc` serves from now on, afresh.
    void watch(modbus::VirtualConverter &vc);
    const modbus::CoverageRecorder *recorder() const { return m_recorder.get(); }
    void retranslate();
    void refresh();

private:
    AppState &m_state;
    std::unique_ptr<modbus::CoverageRecorder> m_recorder;
    modbus::PollPlan m_plan;
    QTimer *m_refresh;
    QLabel *L_Coverage_Cycle;
    QLabel *L_Never_Touched;
    QTableWidget *Tbl_Never_Touched;
    QLabel *L_Refused;
    QTableWidget *Tbl_Refused;
    QPushButton *Btn_Clear_Coverage;
};

} // namespace ru
