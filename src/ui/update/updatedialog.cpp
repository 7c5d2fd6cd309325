#include "ui/update/updatedialog.h"

#include "core/app/appstate.h"
#include "core/pargen/pargen.h"
#include "device/comports.h"
#include "core/update/preflight.h"
#include "device/updatejob.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

namespace ru {

namespace {

constexpr int kWidth = 449;
constexpr int kTitleHeight = 69;
constexpr int kTargetHeight = 34;
constexpr int kSerialHeight = 51;
constexpr int kAddressHeight = 49;
constexpr int kOptionsHeight = 72;
constexpr int kRunHeight = 180;
constexpr int kRunMinHeight = 70;
constexpr int kButtonHeight = 40;
constexpr int kTextWidth = kWidth - 32;

QWidget *band(QWidget *parent, const char *name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->resize(kWidth, height);
    return w;
}

QLabel *label(QWidget *parent, const char *name, int x, int y)
{
    QLabel *l = newPlainLabel(parent, QLatin1String(name));
    l->move(x, y);
    return l;
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

// A caption that does not fit is cut with "…" and the whole text becomes
// the hint, before the control's own hint.
template <class Button>
void setButtonText(Button *b, const QString &text, const QString &hint, int room)
{
    const QFontMetrics fm(b->font());
    if (fm.horizontalAdvance(text) <= room) {
        b->setText(text);
        b->setToolTip(hint);
    } else {
        b->setText(fm.elidedText(text, Qt::ElideRight, room));
        b->setToolTip(hint.isEmpty() ? text : text + QLatin1Char('\n') + hint);
    }
}

} // namespace

UpdateDialog::UpdateDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
    , m_echo(new EchoCheck(this))
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("FBoot"));
    applyWindowLook(this, verdana(11));

    P_Title = new TitlePanel(this, kTitleHeight);
    P_Title->setGeometry(0, 0, kWidth, kTitleHeight);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    // What is sent where, in one line under the title.
    P_Target = band(this, "P_Target", kTargetHeight);
    L_Target = label(P_Target, "L_Target", 16, 2);
    L_Target->setWordWrap(true);

    P_Serial = band(this, "P_Serial", kSerialHeight);
    L_COM_Port = label(P_Serial, "L_COM_Port", 16, 4);
    CB_COM_Port = new QComboBox(P_Serial);
    CB_COM_Port->setObjectName(QStringLiteral("CB_COM_Port"));
    CB_COM_Port->setEditable(false);
    CB_COM_Port->setGeometry(16, 22, 342, 21);
    Btn_COM_List = new PictureButton(Glyph::Refresh, 20, P_Serial);
    Btn_COM_List->setObjectName(QStringLiteral("Btn_COM_List"));
    Btn_COM_List->setGeometry(366, 18, 34, 28);
    connect(Btn_COM_List, &QAbstractButton::clicked, this, &UpdateDialog::refreshComPorts);
    connect(CB_COM_Port, &QComboBox::currentIndexChanged, this, &UpdateDialog::updateSummary);

    P_IP_Address = band(this, "P_IP_Address", kAddressHeight);
    L_IP_Address = label(P_IP_Address, "L_IP_Address", 16, 4);
    QLineEdit **edits[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        e->setGeometry(16 + i * 57, 22, 41, 21);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, &UpdateDialog::updateSummary);
        *edits[i] = e;
        if (i < 3) {
            QLabel *dot = label(P_IP_Address, "L_Dot", 16 + i * 57 + 45, 24);
            setFittedText(dot, QStringLiteral("."));
        }
    }
    // Beside the remembered address, the one Step 2 gives the converter.
    Btn_Config_IP = new PictureButton(Glyph::Communication, 16, P_IP_Address);
    Btn_Config_IP->setObjectName(QStringLiteral("Btn_Config_IP"));
    Btn_Config_IP->setGeometry(16 + 4 * 57, 19, kWidth - 16 - (16 + 4 * 57), 26);
    connect(Btn_Config_IP, &QAbstractButton::clicked, this, [this] {
        std::array<QString, 4> parts;
        if (splitIpAddress(m_configuredAddress, parts)) {
            for (int i = 0; i < 4; ++i)
                ipEdit(i)->setText(parts[i]);
        }
    });

    P_Options = band(this, "P_Options", kOptionsHeight);
    L_Update_Options = label(P_Options, "L_Update_Options", 16, 4);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setGeometry(16, 22, 382, 21);
    connect(CB_Update_Options, &QComboBox::currentIndexChanged, this, &UpdateDialog::updateSummary);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->setGeometry(16, 48, 382, 18);

    // The echo check and the updater's output, shown once one runs.
    P_Run = band(this, "P_Run", kRunHeight);
    L_Run = label(P_Run, "L_Run", 16, 2);
    T_Output = new QPlainTextEdit(P_Run);
    T_Output->setObjectName(QStringLiteral("T_Output"));
    T_Output->setReadOnly(true);
    T_Output->setLineWrapMode(QPlainTextEdit::NoWrap);
    T_Output->setMaximumBlockCount(kShownLines);
    T_Output->setGeometry(16, 20, kTextWidth, kRunHeight - 24);
    P_Run->hide();

    P_Button = band(this, "P_Button", kButtonHeight);
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(16, 6, 110, 28);
    Btn_Update = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_Update->setObjectName(QStringLiteral("Btn_Update"));
    Btn_Update->setGeometry(132, 6, 228, 28);
    Btn_Stop = new PictureButton(Glyph::Close, 20, P_Button);
    Btn_Stop->setObjectName(QStringLiteral("Btn_Stop"));
    Btn_Stop->setGeometry(132, 6, 228, 28);
    Btn_Stop->hide();
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &UpdateDialog::reject);
    connect(Btn_Update, &QAbstractButton::clicked, this, &UpdateDialog::requestUpdate);
    connect(Btn_Stop, &QAbstractButton::clicked, this, &UpdateDialog::askToStop);

    // Tab goes down the bands and along each from the left; the band of the
    // other kind is hidden and skipped.
    QWidget *order[] = {CB_COM_Port, Btn_COM_List, E_IP1, E_IP2, E_IP3, E_IP4, Btn_Config_IP,
                        CB_Update_Options, CB_Update_Option_Read_Back, T_Output, Btn_Cancel, Btn_Update, Btn_Stop};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    m_tick->setInterval(200);
    connect(m_tick, &QTimer::timeout, this, &UpdateDialog::tick);

    retranslate();
    stackBands();
    connect(&m_state, &AppState::languageChanged, this, &UpdateDialog::retranslate);
}

int UpdateDialog::run(Kind kind, const PreflightConsent &consent)
{
    m_kind = kind;
    m_consent = consent;
    m_wantsCommunication = false;
    return exec();
}

void UpdateDialog::showFor(Kind kind, const PreflightConsent &consent)
{
    m_kind = kind;
    m_consent = consent;
    m_wantsCommunication = false;
    show();
}

void UpdateDialog::setLabelText(QLabel *l, const QString &text, int width)
{
    // Fits, or is cut with "…" and shows the whole text as its hint.
    const QFontMetrics fm(l->font());
    if (fm.horizontalAdvance(text) <= width) {
        setFittedText(l, text);
        l->setToolTip(QString());
    } else {
        setFittedText(l, fm.elidedText(text, Qt::ElideRight, width));
        l->setToolTip(text);
    }
}

void UpdateDialog::retranslate()
{
    const AppState &s = m_state;
    const bool serial = m_kind == Serial;
    setLiteralWindowTitle(this, s.text(serial ? Text::UpdateSerialTitle : Text::UpdateEthernetTitle));
    setLabelText(L_SW_Desc, s.text(serial ? Text::UpdateSerialDescription : Text::UpdateEthernetDescription),
                 kWidth - L_SW_Desc->x() - 8);
    setLabelText(L_COM_Port, s.text(Text::ComPortLabel), kTextWidth);
    Btn_COM_List->setToolTip(s.text(Text::ComPortRefreshHint));
    setLabelText(L_IP_Address, s.text(Text::DeviceAddress), kTextWidth);
    for (int i = 0; i < 4; ++i)
        ipEdit(i)->setToolTip(s.text(Text::AddressByte1Hint + i));
    setLabelText(L_Update_Options, s.text(Text::UpdateOptions), kTextWidth);
    const int option = CB_Update_Options->currentIndex();
    {
        const QSignalBlocker quiet(CB_Update_Options);
        CB_Update_Options->clear();
        CB_Update_Options->addItems({s.text(Text::UpdateFirmwareAndConfiguration), s.text(Text::UpdateFirmware),
                                     s.text(Text::UpdateConfiguration)});
        CB_Update_Options->setCurrentIndex(option < 0 ? 0 : option);
    }
    CB_Update_Options->setToolTip(s.text(Text::UpdateOptionsHint));
    // A check box keeps its text whole (its "&" shown as written); one that
    // does not fit shows the whole text in its hint as well.
    const QString readBack = literalMnemonicText(s.text(Text::ReadBack));
    CB_Update_Option_Read_Back->setText(readBack);
    CB_Update_Option_Read_Back->setToolTip(
        QFontMetrics(CB_Update_Option_Read_Back->font()).horizontalAdvance(s.text(Text::ReadBack))
                > CB_Update_Option_Read_Back->width() - 24
            ? s.text(Text::ReadBack) + QLatin1Char('\n') + s.text(Text::ReadBackHint)
            : s.text(Text::ReadBackHint));
    const bool done = m_lastLaunch.ran() || m_lastLaunch.fault != LaunchFault::None;
    setButtonText(Btn_Cancel, s.text(done ? Text::UpdateClose : Text::UpdateCancel),
                  s.text(done ? Text::UpdateCloseHint : Text::UpdateCancelHint), Btn_Cancel->width() - 34);
    setButtonText(Btn_Update, s.text(Text::UpdateStart), s.text(Text::UpdateStartHint), Btn_Update->width() - 34);
    setButtonText(Btn_Stop, s.text(Text::UpdaterStop), s.text(Text::UpdaterStopHint), Btn_Stop->width() - 34);
    T_Output->setToolTip(s.text(Text::UpdaterOutputHint));
    T_Output->setAccessibleName(s.text(Text::UpdateOutputHeading));
    if (!m_configuredAddress.isEmpty())
        setButtonText(Btn_Config_IP, s.text(Text::UseConfiguredAddress).arg(m_configuredAddress),
                      s.text(Text::UseConfiguredAddressHint), Btn_Config_IP->width() - 30);
    updateSummary();
}

void UpdateDialog::updateSummary()
{
    const AppState &s = m_state;
    QString target;
    if (m_kind == Serial) {
        const QString port = CB_COM_Port->currentText();
        target = port.isEmpty() ? s.text(Text::UpdateNoPortTarget) : QStringLiteral("/dev/") + port;
    } else {
        target = typedAddress();
    }
    // Up to two lines; beyond them cut, the whole text as the hint.
    const QString text = s.text(Text::UpdateSummary).arg(CB_Update_Options->currentText(), s.activeProject, target);
    const QFontMetrics fm(L_Target->font());
    const bool fits = fm.boundingRect(QRect(0, 0, kTextWidth, 10000), Qt::TextWordWrap, text).height()
                      <= 2 * fm.lineSpacing();
    L_Target->setTextFormat(Qt::PlainText);
    L_Target->setText(fits ? text : fm.elidedText(text, Qt::ElideRight, 2 * kTextWidth - fm.averageCharWidth() * 8));
    L_Target->setToolTip(fits ? QString() : text);
    L_Target->setGeometry(16, 2, kTextWidth, kTargetHeight - 4);
}

void UpdateDialog::stackBands()
{
    const bool serial = m_kind == Serial;
    P_Serial->setVisible(serial);
    P_IP_Address->setVisible(!serial);
    QList<QWidget *> bands{P_Target, serial ? P_Serial : P_IP_Address, P_Options};
    if (!P_Run->isHidden())
        bands << P_Run;
    bands << P_Button;
    int fixed = kTitleHeight;
    for (QWidget *b : bands)
        fixed += b == P_Run ? 0 : b->height();
    // Never taller than the screen: the output shrinks first.
    int runHeight = kRunHeight;
    if (!P_Run->isHidden()) {
        if (QScreen *sc = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const int frame = std::max(0, frameGeometry().height() - geometry().height());
            const int room = sc->availableGeometry().height() - frame - fixed;
            runHeight = std::clamp(room, kRunMinHeight, kRunHeight);
        }
        P_Run->resize(kWidth, runHeight);
        T_Output->resize(kTextWidth, runHeight - 24);
    }
    int y = kTitleHeight;
    for (QWidget *b : bands) {
        b->move(0, y);
        y += b->height();
    }
    setFixedClientSize(this, kWidth, y);
}

QLineEdit *UpdateDialog::ipEdit(int i) const
{
    QLineEdit *const edits[] = {E_IP1, E_IP2, E_IP3, E_IP4};
    return edits[i];
}

void UpdateDialog::showEvent(QShowEvent *e)
{
    if (!e->spontaneous())
        load();
    QDialog::showEvent(e);
}

void UpdateDialog::load()
{
    m_lastLaunch = UpdaterLaunch();
    P_Run->hide();
    T_Output->clear();
    L_Run->clear();
    // The address Step 2 gives the converter, offered beside the remembered one.
    m_configuredAddress.clear();
    if (m_kind == Ethernet && m_state.hasActiveProject()) {
        const Result<ParGenLoad> p = readParGen(m_state.parGenFile);
        const ParGen &v = p ? p->values : ParGen::defaults();
        const QString address = v.Eth_IP1 + QLatin1Char('.') + v.Eth_IP2 + QLatin1Char('.') + v.Eth_IP3
                                + QLatin1Char('.') + v.Eth_IP4;
        std::array<QString, 4> parts;
        if (p && p->exists && splitIpAddress(address, parts))
            m_configuredAddress = parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2]
                                  + QLatin1Char('.') + parts[3];
    }
    Btn_Config_IP->setVisible(!m_configuredAddress.isEmpty());
    retranslate();
    setFittedText(L_SW_Code, m_state.productCode);
    const int option = std::clamp(m_state.updateOption, 0, 2);
    if (m_kind == Serial) {
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.updateReadBack);
        refreshComPorts();
        CB_COM_Port->setFocus();
    } else {
        std::array<QString, 4> parts;
        if (!m_state.lastIpAddress.isEmpty() && splitIpAddress(m_state.lastIpAddress, parts)) {
            for (int i = 0; i < 4; ++i)
                ipEdit(i)->setText(parts[i]);
        }
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.updateReadBack);
        E_IP1->setFocus();
    }
    updateSummary();
    stackBands();
    centreOnScreen(this);
}

void UpdateDialog::refreshComPorts()
{
    CB_COM_Port->clear();
    CB_COM_Port->addItems(listComPorts());
    CB_COM_Port->setCurrentIndex(CB_COM_Port->count() > 0 ? 0 : -1);
    updateSummary();
}

bool UpdateDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        for (int i = 0; i < 4; ++i) {
            if (o != ipEdit(i))
                continue;
            if (static_cast<QKeyEvent *>(e)->text() != QLatin1String("."))
                break;
            // "." moves on to the next part and is never typed.
            if (i < 3) {
                QLineEdit *next = ipEdit(i + 1);
                if (next->isEnabled() && next->isVisible())
                    next->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void UpdateDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter presses the focused button, or else Execute: no field of this
    // dialog gives Enter a meaning of its own.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // A held key, or the stroke that just dismissed a result, must not
        // start the next update of a device.
        if (isBusy() || e->isAutoRepeat() || (m_resultShown.isValid() && m_resultShown.elapsed() < 700))
            return;
        auto *button = qobject_cast<PictureButton *>(focusWidget());
        if (button && button->isEnabled() && button->isVisible())
            button->click();
        else if (Btn_Update->isEnabled() && Btn_Update->isVisible())
            Btn_Update->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

QString UpdateDialog::typedAddress() const
{
    return E_IP1->text() + QLatin1Char('.') + E_IP2->text() + QLatin1Char('.') + E_IP3->text() + QLatin1Char('.')
           + E_IP4->text();
}

bool UpdateDialog::preflight(int option)
{
    const AppState &s = m_state;
    // The files again: they may have changed since the dialog opened.
    const ConfigurationPreflight files = checkConfigurationFiles(s.projectDir, s.texts);
    switch (askAboutConfiguration(this, s, files, m_consent)) {
    case PreflightAnswer::GoOn:
        break;
    case PreflightAnswer::OpenCommunication:
        m_wantsCommunication = true;
        QDialog::reject();
        return false;
    case PreflightAnswer::Cancel:
        return false;
    }
    const FirmwareCheck fw = checkFirmware(s.masterDir, m_kind == Serial ? UpdateKind::Serial : UpdateKind::Ethernet,
                                           option);
    if (fw.problem == FirmwareCheck::Missing) {
        MessageBox::error(this, s.text(Text::FirmwareMissing)
                                    .arg(fw.file, CB_Update_Options->itemText(option), QDir::toNativeSeparators(fw.folder)));
        return false;
    }
    if (fw.problem == FirmwareCheck::Unusable) {
        MessageBox::error(this, s.text(Text::FirmwareUnusable).arg(fw.file, QDir::toNativeSeparators(fw.folder), s.text(fw.why)));
        return false;
    }
    if (m_kind == Serial) {
        const PortCheck port = checkSerialPort(CB_COM_Port->currentText());
        switch (port.problem) {
        case PortCheck::None:
            break;
        case PortCheck::NoPort:
            MessageBox::error(this, s.text(Text::NoComPort));
            return false;
        case PortCheck::Permission:
            MessageBox::error(this, portPermissionMessage(port, s.texts));
            return false;
        case PortCheck::CannotOpen:
            MessageBox::error(this, s.text(Text::PortCannotOpen).arg(port.device, s.text(port.why)));
            return false;
        }
    }
    return true;
}

void UpdateDialog::requestUpdate()
{
    // Run from the click's handler, the wait would keep the mouse bound to
    // this button: Stop and Cancel could not be clicked during it.
    if (m_startQueued || isBusy())
        return;
    m_startQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_startQueued = false;
        if (isVisible())
            startUpdate();
    });
}

void UpdateDialog::startUpdate()
{
    if (m_echo->isRunning() || m_runningUpdater)
        return;
    const int option = CB_Update_Options->currentIndex();
    const bool readBack = CB_Update_Option_Read_Back->isChecked();
    if (!preflight(option))
        return;
    if (m_kind == Serial) {
        m_state.updateOption = option;
        m_state.updateReadBack = readBack;
        UpdaterRequest request;
        request.kind = UpdaterRequest::Serial;
        request.program = m_state.baseFile(serialUpdaterName());
        request.port = CB_COM_Port->currentText();
        request.option = option;
        request.readBack = readBack;
        request.pathMaster = m_state.masterDir;
        request.pathProject = m_state.projectDir;
        runUpdater(request);
        return;
    }

    const QString address = typedAddress();
    if (!checkEcho()) {
        if (m_echo->outcome() == EchoCheck::Outcome::Cancelled)
            return;
        L_Run->clear();
        if (m_echo->outcome() == EchoCheck::Outcome::NotPermitted)
            reportEchoNotPermitted();
        else if (m_pingResult == 2 || m_echo->outcome() == EchoCheck::Outcome::Silent)
            MessageBox::warning(this, m_state.text(Text::DeviceNotFound) + QLatin1Char('\n')
                                          + m_state.text(Text::DeviceNotFoundDetail)
                                                .arg(address, QString::number(m_echo->settings.giveUpMs / 1000)));
        else if (!m_echo->error().isEmpty())
            MessageBox::error(this, m_state.text(Text::CheckAddress) + QLatin1Char('\n')
                                        + m_state.text(Text::CheckAddressDetail).arg(address, m_echo->error()));
        else
            MessageBox::error(this, m_state.text(Text::CheckAddress));
        return;
    }
    m_state.lastIpAddress = address;
    m_state.updateOption = option;
    m_state.updateReadBack = readBack;
    if (!writeJob())
        return;
    UpdaterRequest request;
    request.kind = UpdaterRequest::Ethernet;
    request.program = m_state.baseFile(ethernetUpdaterName());
    request.jobFile = m_state.baseFile(jobFileName());
    runUpdater(request);
}

void UpdateDialog::showRunBand(const QString &status)
{
    const bool wasHidden = P_Run->isHidden();
    P_Run->show();
    setLabelText(L_Run, status, kTextWidth);
    if (wasHidden) {
        stackBands();
        // Grown downwards: pulled back onto the screen when it no longer fits.
        if (QScreen *sc = screen()) {
            const QRect avail = sc->availableGeometry();
            QRect f = frameGeometry();
            if (f.bottom() > avail.bottom())
                move(x(), std::max(avail.top(), y() - (f.bottom() - avail.bottom())));
        }
    }
}

bool UpdateDialog::checkEcho()
{
    m_pingResult = 0;
    showRunBand(m_state.text(Text::EchoChecking).arg(typedAddress()));
    // Only Cancel stays live: the address and the choices are what is checked.
    QWidget *focus = focusWidget();
    for (QWidget *w : {static_cast<QWidget *>(P_IP_Address), static_cast<QWidget *>(P_Options),
                       static_cast<QWidget *>(Btn_Update)})
        w->setEnabled(false);
    QEventLoop loop;
    const auto done = connect(m_echo, &EchoCheck::finished, &loop, &QEventLoop::quit);
    m_echo->start(typedAddress());
    if (m_echo->isRunning())
        loop.exec();
    disconnect(done);
    for (QWidget *w : {static_cast<QWidget *>(P_IP_Address), static_cast<QWidget *>(P_Options),
                       static_cast<QWidget *>(Btn_Update)})
        w->setEnabled(true);
    if (focus && focus->isEnabled() && isVisible())
        focus->setFocus();
    m_pingResult = m_echo->pingRes();
    return m_echo->outcome() == EchoCheck::Outcome::Answered;
}

bool UpdateDialog::writeJob()
{
    EthernetJob job;
    job.ipAddress = typedAddress();
    job.option = CB_Update_Options->currentIndex();
    job.readBack = CB_Update_Option_Read_Back->isChecked();
    job.pathMaster = m_state.masterDir;
    job.pathProject = m_state.projectDir;
    job.windowsPaths = updaterIsWindowsProgram(m_state.baseFile(ethernetUpdaterName()));
    const SaveResult r = writeJobFile(m_state.baseFile(jobFileName()), job);
    if (!r)
        MessageBox::error(this, m_state.text(r.fault()));
    return r.ok();
}

QString UpdateDialog::updateLogPath() const
{
    if (!m_state.hasActiveProject())
        return {};
    return joinPath(joinPath(m_state.projectDir, QStringLiteral("bin")), updateLogName());
}

void UpdateDialog::runUpdater(UpdaterRequest request)
{
    request.giveUpMs = updaterGiveUpMs;
    request.wineLibFolder = wineLibFolder;
    m_runningUpdater = true;
    m_control = std::make_unique<RunControl>();
    request.control = m_control.get();
    // Taken as it comes, shown a few times a second: a chatty updater must
    // not wait for the window.
    request.onOutput = [this](const QByteArray &chunk) {
        m_pendingOutput += chunk;
        // Bounded even if the window never gets to show it.
        if (m_pendingOutput.size() > 1024 * 1024)
            flushOutput(false);
    };
    m_runningName = QFileInfo(request.program).fileName();
    T_Output->clear();
    m_pendingOutput.clear();
    // Everything but Stop rests while the updater runs; the window paints.
    for (QWidget *w : {P_Serial, P_IP_Address, P_Options})
        w->setEnabled(false);
    Btn_Cancel->setEnabled(false);
    Btn_Update->hide();
    Btn_Stop->setEnabled(true);
    Btn_Stop->show();
    Btn_Stop->setFocus();
    m_runClock.start();
    showRunBand(m_state.text(Text::UpdaterRunning).arg(m_runningName, QStringLiteral("0"), QString::number(updaterGiveUpMs / 1000)));
    m_tick->start();
    const ProgramStarter start = [](const QString &program, const QString &arguments, const RunOptions &o) {
        return runProgramAndWait(program, arguments, o);
    };
    m_lastLaunch = launchUpdater(request, start, updateLogPath());
    if (m_lastLaunch.run.tree.valid())
        m_runs.append(m_lastLaunch.run.tree);
    finishRun();
    reportUpdate(m_lastLaunch);
    m_resultShown.start();
}

void UpdateDialog::tick()
{
    if (!m_runningUpdater)
        return;
    flushOutput(false);
    if (m_control && m_control->stopRequested())
        return; // says "Stopping"
    setLabelText(L_Run,
                 m_state.text(Text::UpdaterRunning)
                     .arg(m_runningName, QString::number(m_runClock.elapsed() / 1000),
                          QString::number(updaterGiveUpMs / 1000)),
                 kTextWidth);
}

void UpdateDialog::flushOutput(bool all)
{
    if (m_pendingOutput.isEmpty())
        return;
    // Whole lines only, unless the run is over; "\r" ends a line as well
    // (progress counters rewrite their line with it).
    qsizetype end = m_pendingOutput.size();
    if (!all) {
        const qsizetype nl = std::max(m_pendingOutput.lastIndexOf('\n'), m_pendingOutput.lastIndexOf('\r'));
        if (nl < 0)
            return;
        end = nl + 1;
    }
    const QString text = QString::fromLocal8Bit(QByteArrayView(m_pendingOutput).first(end));
    m_pendingOutput.remove(0, end);
    QStringList lines;
    for (QStringView l : QStringView(text).split(QLatin1Char('\n'))) {
        for (QStringView part : l.split(QLatin1Char('\r'))) {
            if (!part.trimmed().isEmpty())
                lines << part.toString();
        }
    }
    if (lines.isEmpty())
        return;
    if (lines.size() > kShownLines)
        lines = lines.mid(lines.size() - kShownLines);
    T_Output->appendPlainText(lines.join(QLatin1Char('\n')));
}

void UpdateDialog::finishRun()
{
    m_tick->stop();
    flushOutput(true);
    m_runningUpdater = false;
    const UpdaterLaunch &l = m_lastLaunch;
    if (l.ran())
        setLabelText(L_Run,
                     wasStopped(l) ? m_state.text(Text::UpdaterStopped).arg(m_runningName, seconds(l.run.elapsedMs))
                                   : m_state.text(Text::UpdaterEndedAfter).arg(m_runningName, seconds(l.run.elapsedMs)),
                     kTextWidth);
    else
        L_Run->clear();
    m_control.reset();
    for (QWidget *w : {P_Serial, P_IP_Address, P_Options})
        w->setEnabled(true);
    Btn_Stop->hide();
    Btn_Update->show();
    Btn_Cancel->setEnabled(true);
    // After a result the way out reads Close.
    retranslate();
    Btn_Update->setFocus();
}

bool UpdateDialog::askToStop()
{
    if (!m_runningUpdater || !m_control || m_control->stopRequested())
        return false;
    if (!MessageBox::confirm(this, m_state.text(Text::UpdaterStopQuestion).arg(m_runningName)))
        return false;
    if (!m_runningUpdater || !m_control)
        return false; // it ended while the question was open
    m_control->requestStop();
    Btn_Stop->setEnabled(false);
    setLabelText(L_Run, m_state.text(Text::UpdaterStopping).arg(m_runningName), kTextWidth);
    return true;
}

void UpdateDialog::reportUpdate(const UpdaterLaunch &l)
{
    const QFileInfo updater(l.request.program);
    const QString name = updater.fileName();
    const QString folder = QDir::toNativeSeparators(updater.absolutePath());
    const QString detail = l.detail ? m_state.text(*l.detail) : QString();
    QStringList parts;
    enum { Info,
           Warn,
           Err } kind
        = Err;
    switch (l.fault) {
    case LaunchFault::Missing:
        parts << m_state.text(Text::UpdaterMissing).arg(name, folder);
        break;
    case LaunchFault::NoWine:
        parts << m_state.text(Text::UpdaterNeedsWine).arg(name, folder, l.package);
        break;
    case LaunchFault::NoWine32:
        parts << m_state.text(Text::UpdaterNeeds32BitWine).arg(name, folder) + u'\n'
                     + QStringLiteral("sudo dpkg --add-architecture i386\nsudo apt update && sudo apt install wine32:i386");
        break;
    case LaunchFault::Unreadable:
    case LaunchFault::NotStarted:
        parts << m_state.text(Text::UpdaterNotStarted).arg(name, folder, detail);
        break;
    case LaunchFault::PrefixUnusable:
        parts << m_state.text(Text::WinePrefixUnusable).arg(QDir::toNativeSeparators(l.prefix), detail);
        break;
    case LaunchFault::PortUnmapped:
        parts << m_state.text(Text::SerialPortUnmapped).arg(QStringLiteral("/dev/") + l.request.port, detail);
        break;
    case LaunchFault::None:
        if (l.run.end == RunEnd::Stopped) {
            kind = Warn;
            parts << m_state.text(Text::UpdaterStopped).arg(name, seconds(l.run.elapsedMs));
        } else if (l.run.end == RunEnd::GaveUp) {
            kind = Warn;
            parts << m_state.text(Text::UpdaterEndedAtLimit).arg(name, QString::number(l.request.giveUpMs / 1000.0));
        } else if (l.run.signal != 0) {
            parts << m_state.text(Text::UpdaterSignalled).arg(name, QString::number(l.run.signal));
        } else if (l.run.exitStatus != 0) {
            parts << m_state.text(Text::UpdaterFailed).arg(name, QString::number(l.run.exitStatus));
        } else {
            kind = Info;
            parts << m_state.text(Text::UpdaterSucceeded).arg(name);
        }
        break;
    }
    if (!l.logPath.isEmpty())
        parts << (l.logSaved ? m_state.text(Text::UpdaterLogKept).arg(QDir::toNativeSeparators(l.logPath))
                             : m_state.text(l.logSaved.fault()));
    if (l.ran()) {
        const QStringList lines = lastOutputLines(l.run.output, 10);
        if (!lines.isEmpty())
            parts << m_state.text(Text::UpdaterLastLines) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    const QString text = parts.join(QStringLiteral("\n\n"));
    if (kind == Info)
        MessageBox::information(this, text);
    else if (kind == Warn)
        MessageBox::warning(this, text);
    else
        MessageBox::error(this, text);
}

void UpdateDialog::reportEchoNotPermitted()
{
    MessageBox::error(this, m_state.text(Text::EchoNotPermitted) + QLatin1Char('\n')
                                + m_state.text(Text::EchoAllowCapability).arg(echoProgramPath())
                                + QLatin1Char('\n') + m_state.text(Text::EchoAllowGroup));
}

void UpdateDialog::reject()
{
    // Esc and the close box during a run ask to stop it; the dialog stays.
    if (m_runningUpdater) {
        askToStop();
        return;
    }
    m_echo->cancel();
    endLeftovers();
    QDialog::reject();
}

void UpdateDialog::endLeftovers()
{
    for (const RunTree &run : std::as_const(m_runs))
        if (run.anyLeft())
            run.endAll(1000);
    m_runs.clear();
}

UpdateDialog::~UpdateDialog()
{
    endLeftovers();
}

} // namespace ru
