#pragma once
// The main window: the four steps, the active configuration, the options,
// the about box and the periodic version check.
#include "update/programrunner.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace ru {

class AppState;
class PictureButton;
class NewConfigurationDialog;
class OpenConfigurationDialog;
class AboutDialog;
class OptionsDialog;
class CommunicationDialog;
class UpdateDialog;
class ConfigImage;
class AccessMapDialog;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up of the program state (createContents) in `baseDir`.
    MainWindow(AppState &state, const QString &baseDir, QWidget *parent = nullptr);
    ~MainWindow() override;

    AppState &state() { return m_state; }

    void retranslate();
    void newConfiguration();
    void openConfiguration();
    void updateDevice(int kind);
    // Writes the settings file; shows an error box when that fails.
    bool saveSettings();
    // Starts a program and waits for it (see runProgramAndWait).
    RunResult startProgram(const QString &program, const QString &arguments, bool hidden,
                            const RunOptions &options = {});
    void retranslateAll();
    void checkVersion();
    // Switches the version-check timer by the two internet flags.
    void updateTimerState();
    void openHomePage();

    // The other windows, created after this one (see Program).
    NewConfigurationDialog *newConfigurationDialog = nullptr;
    OpenConfigurationDialog *openConfigurationDialog = nullptr;
    AboutDialog *aboutDialog = nullptr;
    OptionsDialog *optionsDialog = nullptr;
    CommunicationDialog *communicationDialog = nullptr;
    UpdateDialog *updateDialog = nullptr;
    AccessMapDialog *accessMapDialog = nullptr;

    // Controls, by their names.
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QLabel *LL_Update;
    PictureButton *Btn_Info;
    PictureButton *Btn_Opz;
    PictureButton *Btn_Close;
    QLabel *L_Name_Conf;
    QLabel *L_Name_Conf_L2;
    QLabel *L_Begin;
    QLabel *L_Step_1;
    QLabel *L_Step_2;
    QLabel *L_Step_3;
    QLabel *L_Step_4;
    PictureButton *Btn_New;
    PictureButton *Btn_Open;
    PictureButton *Btn_Prm_Gen;
    PictureButton *Btn_Set_Access;
    PictureButton *Btn_CreateBin;
    PictureButton *Btn_CreateBinSer;
    QLabel *L_Zorvik;
    QTimer *Timer_Update;

    // Applies the active-configuration rule to the two labels.
    void showActiveConfiguration();

protected:
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buttonClicked(QObject *button);
    void createContents(const QString &baseDir);

    AppState &m_state;
    // The compiled configuration image; made at the first update command.
    std::unique_ptr<ConfigImage> m_image;
};

} // namespace ru
