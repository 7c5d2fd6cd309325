#pragma once
// "Try the map…": the active configuration served as the converter's Modbus
// slave, with the DeviceNet input bytes set by hand, the output bytes, the
// map's values, counters and every request watched live, and faults to
// inject. Not modal: the engineer keeps it open beside the SCADA.
#include "core/modbus/virtualconverter.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace ru {

class AppState;
class CoverageView;

class TryMapWindow : public QWidget {
    Q_OBJECT
public:
    explicit TryMapWindow(AppState &state, QWidget *parent = nullptr);
    ~TryMapWindow() override;

    // Loads the configuration in `folder`; one failing the checks is served
    // only when the engineer says so. False (after a message) when refused.
    bool openConfiguration(const QString &folder);
    modbus::VirtualConverter *converter() { return m_converter.get(); }

    // Start/Stop as the button does; the error is shown and returned.
    QString start();
    void stop();

    // The request log as CSV (UTF-8 with BOM, CR LF), and written to `path`.
    QByteArray logCsv() const;
    bool exportLog(const QString &path);

    void retranslate();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    struct LogRow {
        QString time, peer, frame, request, mapping, answer;
    };
    enum Format { Hex,
                  Decimal,
                  Bits };

    void buildControls();
    void fillTables();
    void transportChanged();
    void requestServed(const modbus::RequestRecord &r);
    void outputsChanged(const QList<int> &bytes);
    void refreshValues();
    void refreshLineTimes();
    void flushLog();
    void scheduleRefresh();
    void refreshCounters();
    void faultControlsChanged();
    void showFaults();
    void inputEdited(int row, int column);
    void mapEdited(int row, int column);
    QString byteText(quint8 v) const;
    std::optional<int> parseByte(const QString &text) const;
    void setRunning(bool running);

    AppState &m_state;
    std::unique_ptr<modbus::VirtualConverter> m_converter;
    QList<LogRow> m_log;
    int m_logShown = 0; // rows of m_log already in the table (from its end)
    QSet<int> m_changedOutputs;
    bool m_filling = false;

    QComboBox *CB_Transport;
    QComboBox *CB_Device;
    QLineEdit *E_Link;
    QLineEdit *E_Address;
    QSpinBox *SE_Port;
    QComboBox *CB_Baud;
    QComboBox *CB_Parity;
    QCheckBox *CHK_Read_Back;
    QCheckBox *CHK_Any_Unit;
    QCheckBox *CHK_Line_Rate;
    QPushButton *Btn_Start_Stop;
    QLabel *L_Endpoint;
    QLabel *L_Device, *L_Link, *L_Address, *L_Port, *L_Baud, *L_Parity, *L_Transport, *L_Show_As;
    QTabWidget *Tab_Views;
    QComboBox *CB_Format;
    QTableWidget *Tbl_Inputs;
    QTableWidget *Tbl_Outputs;
    QTableWidget *Tbl_Map;
    QTableWidget *Tbl_Counters;
    QTableWidget *Tbl_Log;
    QPushButton *Btn_Export_Csv;
    QPushButton *Btn_Clear_Log;
    QCheckBox *CHK_Fault[modbus::FaultPlan::KindCount];
    QSpinBox *SE_Fault_Count[modbus::FaultPlan::KindCount];
    QSpinBox *SE_Delay;
    QSpinBox *SE_Delay_Max;
    QSpinBox *SE_Exception;
    QLabel *L_Delay_Max, *L_Count;
    CoverageView *m_coverage;
    QTimer *m_refresh;
    QTimer *m_unhighlight;
};

} // namespace ru
