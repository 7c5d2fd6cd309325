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
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFParGen;
class TFBoot;
class ConfigImage;
class TFDNetS_ModBusS_Set_Access;

class TFVodedoruzFirmWare : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up of the program state (FormCreate) in `baseDir`.
    TFVodedoruzFirmWare(AppState &state, const QString &baseDir, QWidget *parent = nullptr);
    ~TFVodedoruzFirmWare() override;

    AppState &state() { return m_state; }

    void Set_Lang();
    void Set_Files();
    void Create_New_Project();
    void Open_Project();
    void Update_Device(int Type_Update);
    // Writes the settings file; shows an error box when that fails.
    bool Save_Setting();
    // Starts a program and waits for it (see runProgramAndWait).
    RunResult Start_Program(const QString &NomeSW, const QString &Parameter, bool tipo,
                            const RunOptions &options = {});
    void Change_Language();
    void Timer_UpdateTimer();
    // Switches the version-check timer by the two internet flags.
    void updateTimerState();
    void L_ZorvikClick();

    // The other windows, created after this one (see Program).
    TFNew_Project *FNew_Project = nullptr;
    TFOpenConf *FOpenConf = nullptr;
    TFAbout *FAbout = nullptr;
    TFSoftOptions *FSoftOptions = nullptr;
    TFParGen *FParGen = nullptr;
    TFBoot *FBoot = nullptr;
    TFDNetS_ModBusS_Set_Access *FDNetS_ModBusS_Set_Access = nullptr;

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
    void Btn_Click(QObject *button);
    void FormCreate(const QString &baseDir);

    AppState &m_state;
    // The compiled configuration image; made at the first update command.
    std::unique_ptr<ConfigImage> m_image;
};

} // namespace ru
