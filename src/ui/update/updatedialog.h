#pragma once
// The update dialog: which device (COM port or IP address), which parts to
// write, then the external updater that does the transfer.
#include "core/update/echocheck.h"
#include "core/update/updaterlaunch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(AppState &state, QWidget *parent = nullptr);

    enum Kind { Serial = 0, Ethernet = 1 };

    // Shows the dialog for an update of that kind and runs the updater the
    // user starts; returns when the dialog closes.
    int run(Kind kind);
    // The same without waiting: the dialog stays open beside the caller.
    void showFor(Kind kind);
    Kind kind() const { return m_kind; }

    // The echo check's result: 0 none yet, else EchoCheck::pingRes().
    int pingResult() const { return m_pingResult; }
    // How long an updater may run before the dialog stops waiting for it.
    int updaterGiveUpMs = 150000;

    void retranslate();
    void load();
    void refreshComPorts();
    void startUpdate();
    // The echo check: true once the device answered. Cancel aborts it.
    bool checkEcho();
    // Writes the Ethernet updater's job; false after an error box.
    bool writeJob();
    // The four address edits joined with ".", exactly as typed.
    QString typedAddress() const;
    bool echoCheckRunning() const { return m_echo->isRunning(); }
    EchoCheck *echoCheck() const { return m_echo; }
    // The latest updater run, as reported to the user.
    const UpdaterLaunch &lastLaunch() const { return m_lastLaunch; }
    // Where each run's log goes: bin/update.log of the active configuration.
    QString updateLogPath() const;

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;

    QWidget *P_Serial;
    QLabel *L_COM_Port;
    QComboBox *CB_COM_Port;
    PictureButton *Btn_COM_List;

    QWidget *P_IP_Address;
    QLabel *L_IP_Address;
    QLineEdit *E_IP1;
    QLineEdit *E_IP2;
    QLineEdit *E_IP3;
    QLineEdit *E_IP4;

    QWidget *P_Options;
    QLabel *L_Update_Options;
    QComboBox *CB_Update_Options;
    QCheckBox *CB_Update_Option_Read_Back;

    QWidget *P_Button;
    PictureButton *Btn_Cancel;
    PictureButton *Btn_Update;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void stackBands();
    void runUpdater(UpdaterRequest request);
    void reportUpdate(const UpdaterLaunch &launch);
    void reportEchoNotPermitted();
    QLineEdit *ipEdit(int i) const;

    AppState &m_state;
    Kind m_kind = Ethernet;
    int m_pingResult = 0;
    EchoCheck *m_echo;
    bool m_runningUpdater = false;
    UpdaterLaunch m_lastLaunch;
};

} // namespace ru
