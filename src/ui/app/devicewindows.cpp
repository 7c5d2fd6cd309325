// The device-facing windows behind the main window's buttons: the module's
// one entry point and what it builds.
#include "ui/app/devicewindows.h"

#include "core/app/appstate.h"
#include "core/sheet/sheetdata.h"
#include "core/update/preflight.h"
#include "core/image/configimage.h"
#include "core/version.h"
#include "device/updaterun.h"
#include "device/versioncheck.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/messagebox.h"
#include "ui/simulate/monitorwindow.h"
#include "ui/simulate/trymapwindow.h"
#include "ui/update/preflightprompt.h"

#include <QDialog>
#include <QDir>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace ru {

namespace {

class LinkedDeviceWindows final : public DeviceWindows {
public:
    explicit LinkedDeviceWindows(MainWindow &window)
        : m_window(window)
        , m_state(window.state())
        , m_versionCheck(new VersionCheck(&window))
    {
    }

    VersionCheck &versionCheck() override { return *m_versionCheck; }

    UpdateDialog *updateDialog() override
    {
        if (!m_updateDialog) {
            m_updateDialog = new UpdateDialog(m_state, &m_window);
            Q_EMIT m_window.windowCreated(m_updateDialog);
        }
        return m_updateDialog;
    }

    void updateDevice(UpdateDialog::Kind kind) override
    {
        if (!m_image)
            m_image = std::make_unique<ConfigImage>();
        const Status prepared = compileForUpdate(*m_image, m_state.parGenFile, m_state.accessFile, m_state.projectDir);
        if (!prepared) {
            MessageBox::error(&m_window, m_state.text(prepared.fault()));
            return;
        }
        // Nothing reaches a device that the configuration's own checks refuse,
        // unless the engineer says so.
        PreflightConsent consent;
        switch (askAboutConfiguration(&m_window, m_state, checkConfigurationFiles(m_state.projectDir),
                                      consent)) {
        case PreflightAnswer::GoOn:
            break;
        case PreflightAnswer::OpenCommunication:
            m_window.editCommunication();
            return;
        case PreflightAnswer::Cancel:
            return;
        }
        UpdateDialog *dialog = updateDialog();
        dialog->run(kind, consent);
        if (dialog->wantsCommunication())
            m_window.editCommunication();
    }

    void printSheet() override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_state.text(Text::SheetTitle) + u' ' + m_state.activeProject);
        printer.setOutputFileName(QDir(QDir::homePath()).filePath(m_state.activeProject + QStringLiteral(".pdf")));
        // Qt starts a PDF on A4 wherever it is: start on the locale's paper.
        // The dialog's choice (a printer's own paper, another size) then holds.
        printer.setPageSize(QPageSize(localePaper() == SheetPaper::Letter ? QPageSize::Letter : QPageSize::A4));
        QPrintDialog dialog(&printer, &m_window);
        dialog.setWindowTitle(m_state.text(Text::PrintSheetAction));
        if (dialog.exec() != QDialog::Accepted || !m_window.printSheetOn(printer))
            return;
        // A sheet printed to a file lands where the dialog proposed unless the
        // user looked: say where.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            MessageBox::information(&m_window, m_state.text(Text::SheetSavedTo)
                                                   .arg(QDir::toNativeSeparators(printer.outputFileName())));
    }

    void tryMap() override
    {
        if (!m_tryMapWindow)
            m_tryMapWindow = new TryMapWindow(m_state, &m_window);
        if (!m_tryMapWindow->openConfiguration(m_state.projectDir))
            return;
        m_tryMapWindow->show();
        m_tryMapWindow->raise();
        m_tryMapWindow->activateWindow();
    }
    TryMapWindow *tryMapWindow() const override { return m_tryMapWindow; }

    void monitor() override
    {
        if (!m_monitorWindow)
            m_monitorWindow = new MonitorWindow(m_state, &m_window);
        // A window already polling keeps its line; a new map needs it stopped.
        if (!m_monitorWindow->polling() && !m_monitorWindow->openConfiguration(m_state.projectDir))
            return;
        m_monitorWindow->show();
        m_monitorWindow->raise();
        m_monitorWindow->activateWindow();
    }
    MonitorWindow *monitorWindow() const override { return m_monitorWindow; }

    void retranslate() override
    {
        if (m_tryMapWindow)
            m_tryMapWindow->retranslate();
        if (m_monitorWindow)
            m_monitorWindow->retranslate();
    }

private:
    MainWindow &m_window;
    AppState &m_state;
    // Children of the main window, which deletes them.
    VersionCheck *m_versionCheck;
    UpdateDialog *m_updateDialog = nullptr;
    TryMapWindow *m_tryMapWindow = nullptr;
    MonitorWindow *m_monitorWindow = nullptr;
    // The compiled configuration image; made at the first update command.
    std::unique_ptr<ConfigImage> m_image;
};

} // namespace

} // namespace ru

extern "C" __attribute__((visibility("default"))) ru::DeviceWindows *
ru40517_new_device_windows(const char16_t *version, ru::MainWindow &window)
{
    if (!version || QStringView(version) != QStringView(ru::kOwnVersion))
        return nullptr;
    return new ru::LinkedDeviceWindows(window);
}
