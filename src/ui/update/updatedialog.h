#pragma once
// The update dialog: which device (COM port or IP address), which parts to
// write and the questions before anything is sent; it shows the update
// (UpdateRun) as it goes: the echo check, the updater's output and time,
// Stop, and the result.
#include "device/updaterun.h"
#include "ui/update/preflightprompt.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(AppState &state, QWidget *parent = nullptr);
    // Whatever the runs left running ends with the window.
    ~UpdateDialog() override;

    enum Kind { Serial = 0,
                Ethernet = 1 };

    // Shows the dialog for an update of that kind and runs the updater the
    // user starts; returns when the dialog closes. `consent` is what the
    // engineer agreed to in the checks before the dialog opened.
    int run(Kind kind, const PreflightConsent &consent = {});
    // The same without waiting: the dialog stays open beside the caller.
    void showFor(Kind kind, const PreflightConsent &consent = {});
    Kind kind() const { return m_kind; }
    // The engineer chose to set the communication parameters first.
    bool wantsCommunication() const { return m_wantsCommunication; }

    // The echo check's result: 0 none yet, else EchoCheck::pingRes().
    int pingResult() const { return m_run->pingResult(); }
    // How long an updater may run before the dialog stops waiting for it.
    int updaterGiveUpMs = 150000;
    // Where the Wine loaders lie (tests point it at a 64-bit-only set).
    QString wineLibFolder = QStringLiteral("/usr/lib/wine");
    // How many of the updater's last lines the window keeps.
    static constexpr int kShownLines = UpdateRun::kShownLines;
    // A longer line is shown cut with "…" (the log keeps it).
    static constexpr int kLineBytes = UpdateRun::kLineBytes;

    void retranslate();
    void load();
    void refreshComPorts();
    // The port chosen: a name the system lists or a path; empty for none
    // (or "Other…" itself).
    QString selectedPort() const;
    // What Execute does: the questions, then the update.
    void startUpdate();
    // Execute's button and Enter: startUpdate() once the click that asked
    // for it has been handled, so the mouse is free for Stop meanwhile.
    void requestUpdate();
    // An update asked for, or its echo check or updater running.
    bool isBusy() const { return m_startQueued || m_run->isBusy(); }
    // Ends the running updater after the warning; true when asked to end.
    bool askToStop();
    bool isRunningUpdater() const { return m_run->isRunningUpdater(); }
    // The four address edits joined with ".", exactly as typed.
    QString typedAddress() const;
    bool echoCheckRunning() const { return m_run->echoCheck()->isRunning(); }
    // Cancel aborts it.
    EchoCheck *echoCheck() const { return m_run->echoCheck(); }
    // The latest updater run, as reported to the user.
    const UpdaterLaunch &lastLaunch() const { return m_lastLaunch; }
    // Where each run's log goes: bin/update.log of the active configuration.
    QString updateLogPath() const;

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;

    QWidget *P_Target;
    QLabel *L_Target;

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
    PictureButton *Btn_Config_IP;

    QWidget *P_Options;
    QLabel *L_Update_Options;
    QComboBox *CB_Update_Options;
    QCheckBox *CB_Update_Option_Read_Back;

    QWidget *P_Run;
    QLabel *L_Run;
    QPlainTextEdit *T_Output;

    QWidget *P_Button;
    PictureButton *Btn_Cancel;
    PictureButton *Btn_Update;
    PictureButton *Btn_Stop;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void stackBands();
    void showRunBand(const QString &status);
    void updateSummary();
    void setLabelText(QLabel *label, const QString &text, int width);
    bool preflight();
    void runStateChanged(UpdateRun::State state);
    void showOutput(int dropShown, const QStringList &lines);
    void showRunningTime(qint64 elapsedMs);
    void dropLastShownLine();
    void runFinished(const UpdateResult &result);
    void finishRun();
    void reportRefusal(const UpdateResult &result);
    void reportUpdate(const UpdaterLaunch &launch, bool stopTooLate);
    void reportEchoNotPermitted();
    // "Other…": asks for a port by its path, remembered in the settings.
    void portChanged(int index);
    void portActivated(int index);
    QString askPortPath();
    QLineEdit *ipEdit(int i) const;

    AppState &m_state;
    Kind m_kind = Ethernet;
    UpdateRun *m_run;
    bool m_startQueued = false;
    // The port item chosen before "Other…", restored when it is cancelled.
    int m_portIndex = -1;
    bool m_wantsCommunication = false;
    PreflightConsent m_consent;
    QString m_configuredAddress;
    UpdaterLaunch m_lastLaunch;
    QElapsedTimer m_resultShown;   // since the last result box closed
    bool m_askingStop = false;     // the Stop question is open
    bool m_echoShown = false;      // the window rests during the echo check
    QPointer<QWidget> m_echoFocus; // where the keyboard was before it
};

} // namespace ru
