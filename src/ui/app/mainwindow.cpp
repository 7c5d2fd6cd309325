/*
 * The main window lays out its controls at fixed pixel positions, runs the program state's
 * start-up, and connects each button to a step. Every other dialog is built on first request
 * through created(), which emits windowCreated so that listeners can attach to the new window. The
 * device-facing windows come from devices(), either linked in or loaded from a module. Once a load
 * fails, its reason is kept in m_devicesFault and no further load is tried. A timer drives the
 * version check, work handed to afterFirstPaint waits for the first paint, and the settings are
 * written on close.
 */
#include "ui/app/mainwindow.h"

#include "ui/access/accessmapdialog.h"
#include "ui/compare/comparedialog.h"
#include "core/configuration/folder.h"
#include "core/sheet/sheetdata.h"
#include "sheet/commissioningsheet.h"
#include "core/app/appstate.h"
#include "core/app/maker.h"
#include "core/app/settings.h"
#include "ui/configs/newconfigurationdialog.h"
#include "ui/configs/openconfigurationdialog.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "ui/options/aboutdialog.h"
#include "ui/options/optionsdialog.h"
#include "device/versioncheck.h"
#include "ui/app/devicewindows.h"
#include "cli/moduleloader.h"
#include "core/version.h"
#include "ui/pargen/communicationdialog.h"
#include "words/sheetwords.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

// Weak: the installed program has no definition and loads the windows'
// module; a program that links them in (the tests) uses them directly.
extern "C" __attribute__((weak)) ru::DeviceWindows *ru40517_new_device_windows(const char16_t *version,
                                                                               ru::MainWindow &window);

namespace ru {

MainWindow::MainWindow(AppState &state, const QString &baseDir, QWidget *parent)
    : QWidget(parent, kFixedWindowFlags)
    , m_state(state)
{
    setObjectName(QStringLiteral("FVodedoruzFirmWare"));
    // Start-up first: it provides the texts and the code that the other
    // windows read while they are created.
    createContents(baseDir);
    // This is connected only after createContents, because retranslate() dereferences every label
    // and button pointer, and those must exist first.
    connect(&m_state, &AppState::languageChanged, this, &MainWindow::retranslate);
}

template <typename Dialog, typename... Args>
Dialog *MainWindow::created(Dialog *&dialog, Args &&...args)
{
    if (!dialog) {
        // Built in the language in force; later changes reach it through
        // its own retranslation.
        dialog = new Dialog(m_state, std::forward<Args>(args)..., this);
        Q_EMIT windowCreated(dialog);
    }
    return dialog;
}

NewConfigurationDialog *MainWindow::newConfigurationDialog()
{
    return created(m_newConfigurationDialog);
}

OpenConfigurationDialog *MainWindow::openConfigurationDialog()
{
    // The early return makes sure the rename connection below is made only once; repeated calls
    // would otherwise stack duplicate connections and save the settings once per duplicate.
    if (m_openConfigurationDialog)
        return m_openConfigurationDialog;
    created(m_openConfigurationDialog);
    // A renamed active configuration is remembered under its new name.
    connect(m_openConfigurationDialog, &OpenConfigurationDialog::activeConfigurationRenamed, this, [this] {
        // The label is updated before the settings are written, so the window already shows the
        // new name if saving brings up an error box.
        showActiveConfiguration();
        saveSettings();
    });
    return m_openConfigurationDialog;
}

AboutDialog *MainWindow::aboutDialog()
{
    return created(m_aboutDialog);
}

OptionsDialog *MainWindow::optionsDialog()
{
    // The options dialog gets a callback rather than a pointer, so the device windows are only
    // loaded when the dialog asks. The callback yields null when devices() cannot provide them,
    // after its error box.
    return created(m_optionsDialog, [this]() -> VersionCheck * {
        DeviceWindows *d = devices();
        return d ? &d->versionCheck() : nullptr;
    });
}

CommunicationDialog *MainWindow::communicationDialog()
{
    return created(m_communicationDialog);
}

DeviceWindows *MainWindow::devices(bool quietly)
{
    // Once loaded, the windows are reused for the life of this window and owned by m_devices.
    if (m_devices)
        return m_devices.get();
    // A non-empty fault means an earlier attempt failed, so the load is not retried and only the
    // box below is shown again.
    if (m_devicesFault.isEmpty()) {
        // Linked in, the windows are used directly; else from their module.
        NewDeviceWindows create = &ru40517_new_device_windows ? &ru40517_new_device_windows : nullptr;
        // This is filled by loadModuleEntry with the module's location, and it stays empty when
        // the windows are linked in.
        QString where;
        if (!create) {
            const cli::ModuleKind kind{kDeviceModuleFile, kNewDeviceWindowsSymbol, m_state.text(Text::DeviceWindowsUser),
                                       m_state.text(Text::DeviceModuleName), &m_state.texts};
            // On failure, loadModuleEntry is given m_devicesFault to fill in, which also blocks
            // later attempts.
            create = reinterpret_cast<NewDeviceWindows>(cli::loadModuleEntry(kind, m_devicesFault, &where));
        }
        if (create) {
            // The entry receives kOwnVersion. A null result is reported as a module of another
            // version found at `where`.
            m_devices.reset(create(kOwnVersion, *this));
            if (!m_devices)
                m_devicesFault = m_state.text(Text::DeviceModuleOtherVersion).arg(where);
        }
    }
    // Every non-quiet call while the windows are unavailable shows the same box. The timer's check
    // passes `quietly` to avoid it.
    if (!m_devices && !quietly)
        MessageBox::error(this, m_state.text(Text::DeviceWindowsUnavailable).arg(m_devicesFault));
    return m_devices.get();
}

UpdateDialog *MainWindow::updateDialog()
{
    DeviceWindows *d = devices();
    return d ? d->updateDialog() : nullptr;
}

TryMapWindow *MainWindow::tryMapWindow()
{
    // Unlike devices(), this never loads anything: it stays null until some step has loaded the
    // device windows.
    return m_devices ? m_devices->tryMapWindow() : nullptr;
}

MonitorWindow *MainWindow::monitorWindow()
{
    return m_devices ? m_devices->monitorWindow() : nullptr;
}

VersionCheck &MainWindow::versionCheck()
{
    // This dereferences the result of devices() unchecked, so it relies on the precondition in its
    // declaration that the device windows can be had.
    return devices()->versionCheck();
}

AccessMapDialog *MainWindow::accessMapDialog()
{
    return created(m_accessMapDialog);
}

void MainWindow::createWindows()
{
    // The order follows the forms' start-up order. updateDialog() goes through devices(), so a
    // missing module shows its error box here.
    newConfigurationDialog();
    openConfigurationDialog();
    aboutDialog();
    optionsDialog();
    communicationDialog();
    updateDialog();
    accessMapDialog();
}

void MainWindow::afterFirstPaint(std::function<void()> work)
{
    // Even after the first paint, the work is queued rather than run inline, so it always starts
    // from the event loop and never inside the caller.
    if (m_painted)
        QTimer::singleShot(0, this, std::move(work));
    else
        m_afterFirstPaint.push_back(std::move(work));
}

MainWindow::~MainWindow() = default;

// This sets the text colour through the palette's WindowText role, grey unless a colour is given,
// and places the label by its top-left corner.
static QLabel *makeLabel(QWidget *parent, const char *name, int x, int y, const QFont &font,
                         const QColor &colour = kTitleGrey)
{
    QLabel *l = newPlainLabel(parent, QLatin1String(name));
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->move(x, y);
    return l;
}

static PictureButton *makeButton(QWidget *parent, const char *name, Glyph glyph, int picture,
                                 const QRect &geometry)
{
    auto *b = new PictureButton(glyph, picture, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

void MainWindow::createContents(const QString &baseDir)
{
    // Layout first: positions and client size are fixed pixels.
    applyWindowLook(this, verdana(11));
    const QFont bold = verdana(11, true);
    // Positions are absolute pixels within the 694 by 396 client area set below.
    L_SW_Code = makeLabel(this, "L_SW_Code", 16, 8, verdana(32));
    L_SW_Desc = makeLabel(this, "L_SW_Desc", 16, 42, bold);
    LL_Update = makeLabel(this, "LL_Update", 208, 19, verdana(11), QColor(0, 0, 255));
    // The link label gets a fixed size, and it stays hidden until checkVersion learns that a newer
    // version exists.
    LL_Update->resize(294, 17);
    // The one link: its target is ours, its text escaped by linkAnchor().
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LL_Update->setOpenExternalLinks(false);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });

    // These x positions suit the full width of 694. resizeEvent recomputes them from the right
    // edge.
    Btn_Info = makeButton(this, "Btn_Info", Glyph::Info, 48, QRect(516, 8, 50, 50));
    Btn_Opz = makeButton(this, "Btn_Opz", Glyph::Options, 48, QRect(574, 8, 50, 50));
    Btn_Close = makeButton(this, "Btn_Close", Glyph::Close, 48, QRect(632, 8, 50, 50));

    L_Name_Conf = makeLabel(this, "L_Name_Conf", 87, 75, verdana(11));
    L_Name_Conf_L2 = makeLabel(this, "L_Name_Conf_L2", 87, 88, verdana(11));
    L_Begin = makeLabel(this, "L_Begin", 16, 84, bold);
    L_Step_1 = makeLabel(this, "L_Step_1", 16, 128, bold);
    L_Step_2 = makeLabel(this, "L_Step_2", 16, 172, bold);
    L_Step_3 = makeLabel(this, "L_Step_3", 16, 216, bold);
    L_Step_4 = makeLabel(this, "L_Step_4", 16, 260, bold);

    Btn_New = makeButton(this, "Btn_New", Glyph::NewConfig, 30, QRect(80, 112, 170, 36));
    Btn_Open = makeButton(this, "Btn_Open", Glyph::OpenConfig, 30, QRect(258, 112, 170, 36));
    Btn_Prm_Gen = makeButton(this, "Btn_Prm_Gen", Glyph::Communication, 30, QRect(80, 156, 170, 36));
    Btn_Set_Access = makeButton(this, "Btn_Set_Access", Glyph::Access, 30, QRect(80, 200, 170, 36));
    Btn_CreateBin = makeButton(this, "Btn_CreateBin", Glyph::UpdateUdp, 30, QRect(80, 244, 170, 36));
    Btn_CreateBinSer = makeButton(this, "Btn_CreateBinSer", Glyph::UpdateSer, 30, QRect(258, 244, 170, 36));
    // Beside Steps 2 and 3, in the column of Open and of the serial update:
    // the two act on the active configuration as the steps do.
    Btn_Compare = makeButton(this, "Btn_Compare", Glyph::Compare, 30, QRect(258, 156, 170, 36));
    Btn_Print_Sheet = makeButton(this, "Btn_Print_Sheet", Glyph::Sheet, 30, QRect(258, 200, 170, 36));
    // A third column beside Step 3: trying the map belongs to editing it.
    Btn_Try_Map = makeButton(this, "Btn_Try_Map", Glyph::Access, 30, QRect(436, 200, 170, 36));
    // Above it: the map polled on the converter, as a master would.
    Btn_Monitor = makeButton(this, "Btn_Monitor", Glyph::Communication, 30, QRect(436, 156, 170, 36));

    L_Zorvik = makeLabel(this, "L_Zorvik", 565, 260, bold);
    L_Zorvik->setCursor(Qt::PointingHandCursor);
    L_Zorvik->installEventFilter(this);

    connect(Btn_New, &QAbstractButton::clicked, this, &MainWindow::newConfiguration);
    connect(Btn_Open, &QAbstractButton::clicked, this, &MainWindow::openConfiguration);
    connect(Btn_Close, &QAbstractButton::clicked, this, &QWidget::close);
    connect(Btn_Info, &QAbstractButton::clicked, this, &MainWindow::showAbout);
    connect(Btn_Opz, &QAbstractButton::clicked, this, &MainWindow::showOptions);
    connectConfigurationStep(Btn_Prm_Gen, [this] { editCommunication(); });
    connectConfigurationStep(Btn_Set_Access, [this] { editAccessMap(); });
    connectConfigurationStep(Btn_CreateBin, [this] { updateDevice(UpdateDialog::Ethernet); });
    connectConfigurationStep(Btn_CreateBinSer, [this] { updateDevice(UpdateDialog::Serial); });
    connectConfigurationStep(Btn_Compare, [this] { compareConfiguration(); });
    connectConfigurationStep(Btn_Print_Sheet, [this] { printSheet(); });
    connectConfigurationStep(Btn_Try_Map, [this] { tryMap(); });
    connectConfigurationStep(Btn_Monitor, [this] { monitor(); });

    // Tab reads the window as it is seen: the title band's buttons, then the
    // steps down, each row left to right. The keyboard starts at Step 1.
    const QList<QWidget *> order{Btn_Info, Btn_Opz, Btn_Close, Btn_New, Btn_Open, Btn_Prm_Gen, Btn_Compare, Btn_Monitor,
                                 Btn_Set_Access, Btn_Print_Sheet, Btn_Try_Map, Btn_CreateBin, Btn_CreateBinSer};
    // Each pair of neighbours is chained, so 13 widgets give 12 setTabOrder calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    Btn_New->setFocus(Qt::OtherFocusReason);

    // 244 + 152: the client height follows the Step 4 buttons.
    setFixedClientSize(this, 694, 396);

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    // The first check comes one minute after the timer starts. checkVersion then lengthens the
    // interval.
    Timer_Update->setInterval(60000);
    connect(Timer_Update, &QTimer::timeout, this, &MainWindow::checkVersion);

    // Program state: folders, settings, texts, last configuration.
    m_state.startUp(baseDir);
    updateTimerState();

    setWindowTitle(m_state.programTitle);
    setFittedText(L_SW_Code, m_state.productCode);
    setFittedText(L_SW_Desc, m_state.productDescription);
    setFittedText(L_Zorvik, makerWebAddress());
    // This fills every translatable text and the configuration labels for the start's language.
    retranslate();
}

void MainWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The three title buttons keep to the right edge, where they are at the
    // full width, so a screen too narrow for it still shows Close.
    const int w = width();
    // At the full width w = 694, the buttons land at 632, 574 and 516, their positions in
    // createContents. At a narrower width they shift left together.
    Btn_Close->move(w - 62, Btn_Close->y());
    Btn_Opz->move(w - 120, Btn_Opz->y());
    Btn_Info->move(w - 178, Btn_Info->y());
}

void MainWindow::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(192, 192, 192)); // Shape2: silver outline, no fill
    p.setBrush(Qt::NoBrush);
    p.drawRect(80, 70, 347, 35);
    p.setPen(QColor(160, 160, 160)); // Shape1: separator
    p.drawLine(10, 295, 683, 295);
    // The flag flips only once. Work added later goes straight to a timer in afterFirstPaint.
    if (!m_painted) {
        m_painted = true;
        // Queued: the frame reaches the screen first.
        for (std::function<void()> &work : std::exchange(m_afterFirstPaint, {}))
            QTimer::singleShot(0, this, std::move(work));
    }
}

bool MainWindow::eventFilter(QObject *o, QEvent *e)
{
    // A mouse release on the web address opens the home page and consumes the event; other events
    // pass on unchanged.
    if (o == L_Zorvik && e->type() == QEvent::MouseButtonRelease) {
        openHomePage();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void MainWindow::showActiveConfiguration()
{
    // An empty name means no active configuration, and the second line then gives the hint about
    // Step 1.
    if (!m_state.activeProject.isEmpty()) {
        setFittedText(L_Name_Conf, m_state.text(Text::OpenedConfiguration));
        setFittedText(L_Name_Conf_L2, m_state.activeProject);
    } else {
        setFittedText(L_Name_Conf, m_state.text(Text::NoConfigurationOpen));
        setFittedText(L_Name_Conf_L2, m_state.text(Text::UseStep1ToOpen));
    }
}

void MainWindow::retranslate()
{
    const AppState &s = m_state;
    setFittedText(L_Begin, s.text(Text::Begin));
    setFittedText(L_Step_1, s.text(Text::Step1));
    setFittedText(L_Step_2, s.text(Text::Step2));
    setFittedText(L_Step_3, s.text(Text::Step3));
    setFittedText(L_Step_4, s.text(Text::Step4));
    Btn_Info->setToolTip(s.text(Text::InformationHint));
    Btn_Opz->setToolTip(s.text(Text::OptionsHint));
    Btn_Close->setToolTip(s.text(Text::CloseHint));
    Btn_New->setText(s.text(Text::NewConfiguration));
    Btn_New->setToolTip(s.text(Text::NewConfigurationHint));
    Btn_Open->setText(s.text(Text::OpenConfiguration));
    Btn_Open->setToolTip(s.text(Text::OpenConfigurationHint));
    Btn_Prm_Gen->setText(s.text(Text::SetCommunication));
    Btn_Prm_Gen->setToolTip(s.text(Text::SetCommunicationHint));
    Btn_Set_Access->setText(s.text(Text::SetAccess));
    Btn_CreateBin->setText(s.text(Text::UpdateDeviceEthernet));
    Btn_CreateBin->setToolTip(s.text(Text::UpdateDeviceEthernetHint));
    Btn_CreateBinSer->setText(s.text(Text::UpdateDeviceSerial));
    Btn_CreateBinSer->setToolTip(s.text(Text::UpdateDeviceSerialHint));
    Btn_Compare->setText(s.text(Text::CompareAction));
    Btn_Compare->setToolTip(s.text(Text::CompareHint));
    Btn_Print_Sheet->setText(s.text(Text::PrintSheetAction));
    Btn_Print_Sheet->setToolTip(s.text(Text::PrintSheetHint));
    Btn_Try_Map->setText(s.text(Text::TryMapAction));
    Btn_Try_Map->setToolTip(s.text(Text::TryMapHint));
    Btn_Monitor->setText(s.text(Text::MonitorAction));
    Btn_Monitor->setToolTip(s.text(Text::MonitorHint));
    // Windows that were never loaded have nothing to retranslate; they take the current language
    // when they are built.
    if (m_devices)
        m_devices->retranslate();
    // A hidden link is left alone, because checkVersion sets its text in the current language when
    // it shows it.
    if (!LL_Update->isHidden())
        LL_Update->setText(linkAnchor(downloadPageUrl(), s.text(Text::NewVersionLink)));
    showActiveConfiguration();
}

void MainWindow::connectConfigurationStep(PictureButton *button, std::function<void()> step)
{
    connect(button, &QAbstractButton::clicked, this, [this, step = std::move(step)] {
        // The active configuration is checked at click time, so a configuration opened later
        // enables the step without reconnecting.
        if (m_state.hasActiveProject())
            step();
        else
            MessageBox::error(this, m_state.text(Text::ProjectNotValid));
    });
}

void MainWindow::newConfiguration()
{
    // The dialog activates the configuration itself.
    if (newConfigurationDialog()->exec() == QDialog::Accepted)
        showActiveConfiguration();
}

void MainWindow::openConfiguration()
{
    // On cancel the active configuration stays as it was.
    if (openConfigurationDialog()->exec() != QDialog::Accepted)
        return;
    // An empty name (OK on an empty list) leaves no configuration active.
    const QString name = m_openConfigurationDialog->selectedName();
    // Every editor saves into the folder: through a link only when the user says so.
    const QFileInfo folder(joinPath(m_state.projectsDir, name));
    // The link question is asked only for a non-empty name whose folder is a symbolic link. A No
    // leaves the active configuration unchanged.
    if (!name.isEmpty() && folder.isSymLink()
        && !MessageBox::confirm(this, m_state.text(Text::FolderIsLinkQuestion)
                                          .arg(QDir::toNativeSeparators(folder.filePath()),
                                               QDir::toNativeSeparators(folder.symLinkTarget()))))
        return;
    // The name may be empty, and then no configuration is active afterwards, as
    // showActiveConfiguration then displays.
    m_state.activateProject(name);
    showActiveConfiguration();
}

void MainWindow::showAbout()
{
    aboutDialog()->exec();
}

void MainWindow::showOptions()
{
    // Only an accepted dialog saves the settings and applies the internet flags to the timer.
    if (optionsDialog()->exec() == QDialog::Accepted) {
        saveSettings();
        updateTimerState();
    }
}

void MainWindow::editCommunication()
{
    communicationDialog()->exec();
}

void MainWindow::editAccessMap()
{
    accessMapDialog()->exec();
}

void MainWindow::updateDevice(UpdateDialog::Kind kind)
{
    if (DeviceWindows *d = devices())
        d->updateDevice(kind);
}

void MainWindow::compareConfiguration()
{
    ComparePickDialog pick(m_state, this);
    // An accepted pick with no folder chosen does nothing.
    if (pick.exec() == QDialog::Accepted && !pick.chosenFolder().isEmpty())
        compareWith(pick.chosenFolder());
}

void MainWindow::editAccessMapAt(MapList list, int line, int column)
{
    accessMapDialog()->openAt(list, line, column);
}

void MainWindow::compareWith(const QString &other)
{
    const FolderKind kind = folderKind(other);
    // Only a configuration folder or a folder of bank files can be compared. Any other kind gives
    // the reason from notAConfigurationReason.
    if (kind != FolderKind::Configuration && kind != FolderKind::BankFiles) {
        MessageBox::error(this, m_state.text(notAConfigurationReason(other, kind).fault()));
        return;
    }
    CompareDialog dialog(m_state, this);
    // This lets a listed difference open the access map editor at its list, line and column. The
    // connection ends with the stack-allocated dialog.
    connect(&dialog, &CompareDialog::openMapCell, this, &MainWindow::editAccessMapAt);
    dialog.compare(m_state.projectDir, other);
    dialog.exec();
}

void MainWindow::printSheet()
{
    if (DeviceWindows *d = devices())
        d->printSheet();
}

void MainWindow::tryMap()
{
    if (DeviceWindows *d = devices())
        d->tryMap();
}

void MainWindow::monitor()
{
    if (DeviceWindows *d = devices())
        d->monitor();
}

bool MainWindow::printSheetOn(QPagedPaintDevice &device)
{
    // The current time is passed into the sheet data when it is loaded. A load fault becomes an
    // error box and no painting is done.
    const Result<SheetData> load = loadSheetData(m_state.projectDir, m_state.texts, QDateTime::currentDateTime());
    if (!load) {
        MessageBox::error(this, m_state.text(load.fault()));
        return false;
    }
    paintCommissioningSheet(*load, m_state.texts, device);
    return true;
}

bool MainWindow::saveSettings()
{
    const SaveResult r = writeSettings(m_state, m_state.settingsFile());
    // A failure is shown but not retried, and the caller decides what to do with the returned
    // flag.
    if (!r)
        MessageBox::error(this, m_state.text(r.fault()));
    return r.ok();
}

void MainWindow::checkVersion()
{
    // The timer is stopped first, so no second check starts while this one's answer is pending.
    // The callback restarts it.
    Timer_Update->stop();
    // Unprompted: a module that cannot be loaded is no reason for a box.
    DeviceWindows *d = devices(true);
    if (!d)
        return;
    // The answer comes later; the windows keep working meanwhile.
    d->versionCheck().check(this, [this](bool newer) {
        if (newer) {
            LL_Update->setText(linkAnchor(downloadPageUrl(), m_state.text(Text::NewVersionLink)));
            LL_Update->show();
        } else {
            LL_Update->hide();
        }
        // After the first answer, checks repeat every 7 200 000 ms, which is two hours.
        Timer_Update->setInterval(7200000);
        // The options may have switched the check off while it ran.
        if (m_state.settings.internetEnabled && m_state.settings.updateCheckEnabled)
            Timer_Update->start();
    });
}

void MainWindow::updateTimerState()
{
    // Switching on a running timer keeps its countdown: confirming the
    // options does not put the next check off.
    if (m_state.settings.internetEnabled && m_state.settings.updateCheckEnabled) {
        // Turning the timer on only when it is idle keeps a running countdown intact. An off flag
        // stops it at once.
        if (!Timer_Update->isActive())
            Timer_Update->start();
    } else {
        Timer_Update->stop();
    }
}

void MainWindow::openHomePage()
{
    QDesktopServices::openUrl(QUrl(homePageUrl()));
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // FormClose: the program closes even when the settings cannot be written.
    saveSettings();
    // The close is accepted whatever saveSettings returned.
    e->accept();
}

} // namespace ru
