#pragma once
// The main window: the four steps, the active configuration, the options,
// the about box and the periodic version check. It creates every other
// window, each when it is first wanted.
#include "core/access/maplist.h"
#include "ui/update/updatedialog.h"

#include <QLabel>
#include <QPagedPaintDevice>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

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
class VersionCheck;
class TryMapWindow;
class MonitorWindow;
class DeviceWindows;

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
    void showAbout();
    void showOptions();
    void editCommunication();
    void editAccessMap();
    // The access map editor at a cell: list, line (1-based) and column.
    void editAccessMapAt(MapList list, int line, int column);
    // Compiles the bank files, then runs the update dialog of that kind.
    void updateDevice(UpdateDialog::Kind kind);
    // Compare...: picks a configuration or a bin folder and shows what
    // differs from the active configuration.
    void compareConfiguration();
    void compareWith(const QString &other);
    // Print sheet...: the commissioning sheet of the active configuration
    // on a printer chosen in the standard print dialog (or a PDF file).
    void printSheet();
    // Try the map...: the active configuration served as the converter's
    // Modbus slave, in a window of its own beside this one.
    void tryMap();
    TryMapWindow *tryMapWindow();
    // Monitor...: the active configuration's map polled on the converter.
    void monitor();
    MonitorWindow *monitorWindow();
    // Draws the sheet on `device`; false after an error box.
    bool printSheetOn(QPagedPaintDevice &device);
    // Writes the settings file; shows an error box when that fails.
    bool saveSettings();
    // One version check; the link shows when a newer version exists.
    void checkVersion();
    // Switches the version-check timer by the two internet flags.
    void updateTimerState();
    void openHomePage();

    // The check used by the timer and by the options dialog's button; only
    // where the device windows can be had (linked in, or their module
    // present): those two ask devices() and cope without.
    VersionCheck &versionCheck();

    // Applies the active-configuration rule to the two labels.
    void showActiveConfiguration();

    // Creates the windows not created yet, in the start-up order of the
    // forms, each parented to this one (a test then reaches any by name).
    void createWindows();
    // Runs `work` once this window has been painted for the first time, so
    // the user sees it before anything slow starts.
    void afterFirstPaint(std::function<void()> work);

Q_SIGNALS:
    // A window of its own was created (on first use or by createWindows()).
    void windowCreated(QWidget *window);

protected:
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void createContents(const QString &baseDir);
    // Each of the other windows, created the first time it is asked for.
    NewConfigurationDialog *newConfigurationDialog();
    OpenConfigurationDialog *openConfigurationDialog();
    AboutDialog *aboutDialog();
    OptionsDialog *optionsDialog();
    CommunicationDialog *communicationDialog();
    UpdateDialog *updateDialog();
    // The device-facing windows, loaded on first use; null after an error
    // box (none when `quietly`) when they cannot be.
    DeviceWindows *devices(bool quietly = false);
    AccessMapDialog *accessMapDialog();
    template <typename Dialog, typename... Args>
    Dialog *created(Dialog *&dialog, Args &&...args);
    // Connects a Step 2-4 button: without an active configuration it only
    // says so.
    void connectConfigurationStep(PictureButton *button, std::function<void()> step);

    AppState &m_state;
    std::unique_ptr<DeviceWindows> m_devices;
    QString m_devicesFault; // why they cannot be loaded, once tried

    // The other windows: none is built before this one is shown, since
    // the user sees none of them at start.
    NewConfigurationDialog *m_newConfigurationDialog = nullptr;
    OpenConfigurationDialog *m_openConfigurationDialog = nullptr;
    AboutDialog *m_aboutDialog = nullptr;
    OptionsDialog *m_optionsDialog = nullptr;
    CommunicationDialog *m_communicationDialog = nullptr;
    AccessMapDialog *m_accessMapDialog = nullptr;
    // Work waiting for the first paint.
    std::vector<std::function<void()>> m_afterFirstPaint;
    bool m_painted = false;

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
    PictureButton *Btn_Compare;
    PictureButton *Btn_Print_Sheet;
    PictureButton *Btn_Try_Map;
    PictureButton *Btn_Monitor;
    QLabel *L_Zorvik;
    QTimer *Timer_Update;
};

} // namespace ru
