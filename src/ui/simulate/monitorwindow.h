#pragma once
// "Monitor…": the active configuration's map polled on the real (or the
// virtual) converter by the poll plan, every row with its live value, every
// failed block with its reason, the measured cycle beside the line's floor.
// Reads only; a row of the write list is written after a confirmation.
#include "core/modbus/master.h"
#include "core/modbus/pollplan.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace ru {

class AppState;

class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    explicit MonitorWindow(AppState &state, QWidget *parent = nullptr);
    ~MonitorWindow() override;

    // Loads the map of `folder`; a map failing the checks is polled all the
    // same, since finding out what the converter holds is the point.
    bool openConfiguration(const QString &folder);

    // Start/Stop as the button does; the error is shown and returned.
    QString start();
    void stop();
    bool polling() const { return m_master != nullptr; }

    // Asks to confirm, then writes `value` to the write-list row `tag` (an
    // index into the table's rows); false when refused or not sent.
    bool writeRow(int row, int value);

    void retranslate();

signals:
    void cycleShown();
    void writeFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildControls();
    void fillTable();
    void lineChanged();
    void setPolling(bool on);
    void cycleDone(const modbus::CycleResult &r);
    void transactionDone(const modbus::Transaction &t);
    void nextStep();
    void askWrite();
    void updateWriteButton();
    void showIdle();
    QString where() const;
    QString failure(const modbus::Transaction &t) const;
    QString exceptionReason(quint8 code) const;

    AppState &m_state;
    std::optional<modbus::SlaveMap> m_map;
    modbus::PollPlan m_plan;
    std::vector<modbus::Tag> m_tags;
    std::map<quint16, int> m_readRow; // register → table row
    std::map<quint16, quint16> m_last;
    std::unique_ptr<modbus::ModbusMaster> m_master;
    std::unique_ptr<modbus::PollCycle> m_cycle;
    struct PendingWrite {
        int row;
        quint16 value;
    };
    std::optional<PendingWrite> m_write; // waiting for the cycle, or sent
    bool m_writeSent = false;
    int m_cycles = 0;

    QComboBox *CB_Line;
    QLabel *L_Line, *L_Port, *L_Baud, *L_Parity, *L_Host, *L_Slave, *L_Timeout, *L_Interval;
    QComboBox *CB_Port;
    QComboBox *CB_Baud;
    QComboBox *CB_Parity;
    QLineEdit *E_Host;
    QSpinBox *SE_Slave;
    QSpinBox *SE_Timeout;
    QSpinBox *SE_Interval;
    QPushButton *Btn_Start_Stop;
    QPushButton *Btn_Write;
    QLabel *L_Cycle;
    QLabel *L_Counters;
    QLabel *L_Write_Result;
    QTableWidget *Tbl_Monitor;
    QTimer *m_next;
};

} // namespace ru
