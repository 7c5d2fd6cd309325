#include "ui/update/updatedialog.h"

#include "core/app/appstate.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "core/update/comports.h"
#include "core/update/programrunner.h"
#include "core/update/updatejob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <algorithm>

namespace ru {

namespace {

constexpr int kWidth = 449;
constexpr int kTitleHeight = 69;
constexpr int kSerialHeight = 51;
constexpr int kAddressHeight = 49;
constexpr int kOptionsHeight = 72;
constexpr int kButtonHeight = 40;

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

} // namespace

UpdateDialog::UpdateDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
    , m_echo(new EchoCheck(this))
{
    setObjectName(QStringLiteral("FBoot"));
    applyWindowLook(this, verdana(11));

    P_Title = new TitlePanel(this, kTitleHeight);
    P_Title->setGeometry(0, 0, kWidth, kTitleHeight);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    P_Serial = band(this, "P_Serial", kSerialHeight);
    L_COM_Port = label(P_Serial, "L_COM_Port", 16, 4);
    setFittedText(L_COM_Port, QStringLiteral("Select the COM port for the Update"));
    CB_COM_Port = new QComboBox(P_Serial);
    CB_COM_Port->setObjectName(QStringLiteral("CB_COM_Port"));
    CB_COM_Port->setEditable(false);
    CB_COM_Port->setGeometry(16, 22, 342, 21);
    Btn_COM_List = new PictureButton(Glyph::Refresh, 20, P_Serial);
    Btn_COM_List->setObjectName(QStringLiteral("Btn_COM_List"));
    Btn_COM_List->setGeometry(366, 18, 34, 28);
    Btn_COM_List->setToolTip(QStringLiteral("Update COM Ports List"));
    connect(Btn_COM_List, &QAbstractButton::clicked, this, &UpdateDialog::refreshComPorts);

    P_IP_Address = band(this, "P_IP_Address", kAddressHeight);
    L_IP_Address = label(P_IP_Address, "L_IP_Address", 16, 4);
    QLineEdit **edits[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        e->setGeometry(16 + i * 57, 22, 41, 21);
        e->installEventFilter(this);
        *edits[i] = e;
        if (i < 3) {
            QLabel *dot = label(P_IP_Address, "L_Dot", 16 + i * 57 + 45, 24);
            setFittedText(dot, QStringLiteral("."));
        }
    }

    P_Options = band(this, "P_Options", kOptionsHeight);
    L_Update_Options = label(P_Options, "L_Update_Options", 16, 4);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setGeometry(16, 22, 382, 21);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->setGeometry(16, 48, 382, 18);

    P_Button = band(this, "P_Button", kButtonHeight);
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(16, 6, 110, 28);
    Btn_Update = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_Update->setObjectName(QStringLiteral("Btn_Update"));
    Btn_Update->setGeometry(132, 6, 228, 28);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &UpdateDialog::reject);
    connect(Btn_Update, &QAbstractButton::clicked, this, &UpdateDialog::startUpdate);

    // Tab goes down the bands; the band of the other kind is hidden and skipped.
    QWidget *order[] = {CB_COM_Port, Btn_COM_List, E_IP1, E_IP2, E_IP3, E_IP4,
                        CB_Update_Options, CB_Update_Option_Read_Back, Btn_Cancel, Btn_Update};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    retranslate();
    stackBands();
    connect(&m_state, &AppState::languageChanged, this, &UpdateDialog::retranslate);
}

int UpdateDialog::run(Kind kind)
{
    m_kind = kind;
    return exec();
}

void UpdateDialog::showFor(Kind kind)
{
    m_kind = kind;
    show();
}

void UpdateDialog::retranslate()
{
    const AppState &s = m_state;
    const bool serial = m_kind == Serial;
    setLiteralWindowTitle(this, s.text(serial ? Text::UpdateSerialTitle : Text::UpdateEthernetTitle));
    setFittedText(L_SW_Desc, s.text(serial ? Text::UpdateSerialDescription : Text::UpdateEthernetDescription));
    setFittedText(L_IP_Address, s.text(Text::DeviceAddress));
    for (int i = 0; i < 4; ++i)
        ipEdit(i)->setToolTip(s.text(Text::AddressByte1Hint + i));
    setFittedText(L_Update_Options, s.text(Text::UpdateOptions));
    CB_Update_Options->clear();
    CB_Update_Options->addItems({s.text(Text::UpdateFirmwareAndConfiguration), s.text(Text::UpdateFirmware), s.text(Text::UpdateConfiguration)});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Options->setToolTip(s.text(Text::UpdateOptionsHint));
    CB_Update_Option_Read_Back->setText(literalMnemonicText(s.text(Text::ReadBack)));
    CB_Update_Option_Read_Back->setToolTip(s.text(Text::ReadBackHint));
    Btn_Cancel->setText(s.text(Text::UpdateCancel));
    Btn_Cancel->setToolTip(s.text(Text::UpdateCancelHint));
    Btn_Update->setText(s.text(Text::UpdateStart));
    Btn_Update->setToolTip(s.text(Text::UpdateStartHint));
}

void UpdateDialog::stackBands()
{
    const bool serial = m_kind == Serial;
    P_Serial->setVisible(serial);
    P_IP_Address->setVisible(!serial);
    int y = kTitleHeight;
    for (QWidget *b : {serial ? P_Serial : P_IP_Address, P_Options, P_Button}) {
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
    retranslate();
    setFittedText(L_SW_Code, m_state.productCode);
    stackBands();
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
    centreOnScreen(this);
}

void UpdateDialog::refreshComPorts()
{
    CB_COM_Port->clear();
    CB_COM_Port->addItems(listComPorts());
    CB_COM_Port->setCurrentIndex(CB_COM_Port->count() > 0 ? 0 : -1);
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

QString UpdateDialog::typedAddress() const
{
    return E_IP1->text() + QLatin1Char('.') + E_IP2->text() + QLatin1Char('.') + E_IP3->text() + QLatin1Char('.')
           + E_IP4->text();
}

void UpdateDialog::startUpdate()
{
    if (m_echo->isRunning() || m_runningUpdater)
        return;
    const int option = CB_Update_Options->currentIndex();
    const bool readBack = CB_Update_Option_Read_Back->isChecked();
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

    if (!checkEcho()) {
        if (m_echo->outcome() == EchoCheck::Outcome::Cancelled)
            return;
        if (m_echo->outcome() == EchoCheck::Outcome::NotPermitted)
            reportEchoNotPermitted();
        else if (m_pingResult == 2)
            MessageBox::warning(this, m_state.text(Text::DeviceNotFound));
        else
            MessageBox::error(this, m_state.text(Text::CheckAddress));
        return;
    }
    m_state.lastIpAddress = typedAddress();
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

bool UpdateDialog::checkEcho()
{
    m_pingResult = 0;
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
    if (!r.ok)
        MessageBox::error(this, r.error);
    return r.ok;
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
    m_runningUpdater = true;
    QWidget *focus = focusWidget();
    setEnabled(false);
    const ProgramStarter start = [](const QString &program, const QString &arguments, const RunOptions &o) {
        return runProgramAndWait(program, arguments, o);
    };
    m_lastLaunch = launchUpdater(request, start, updateLogPath());
    // Input held back during the wait reaches the disabled dialog now and is
    // dropped, so a click made meanwhile does not start another update.
    QCoreApplication::processEvents();
    setEnabled(true);
    if (focus)
        focus->setFocus();
    m_runningUpdater = false;
    reportUpdate(m_lastLaunch);
}

void UpdateDialog::reportUpdate(const UpdaterLaunch &l)
{
    const QFileInfo updater(l.request.program);
    const QString name = updater.fileName();
    const QString folder = QDir::toNativeSeparators(updater.absolutePath());
    QStringList parts;
    enum { Info, Warn, Err } kind = Err;
    switch (l.fault) {
    case LaunchFault::Missing:
        parts << m_state.text(Text::UpdaterMissing).arg(name, folder);
        break;
    case LaunchFault::NoWine:
        parts << m_state.text(Text::UpdaterNeedsWine).arg(name, folder, l.package);
        break;
    case LaunchFault::Unreadable:
    case LaunchFault::NotStarted:
        parts << m_state.text(Text::UpdaterNotStarted).arg(name, folder, l.detail);
        break;
    case LaunchFault::PrefixUnusable:
        parts << m_state.text(Text::WinePrefixUnusable).arg(QDir::toNativeSeparators(l.prefix), l.detail);
        break;
    case LaunchFault::PortUnmapped:
        parts << m_state.text(Text::SerialPortUnmapped).arg(QStringLiteral("/dev/") + l.request.port, l.detail);
        break;
    case LaunchFault::None:
        if (l.run.end == RunEnd::GaveUp) {
            kind = Warn;
            parts << m_state.text(Text::UpdaterStillRunning).arg(name, QString::number(qRound(l.run.elapsedMs / 100.0) / 10.0));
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
        parts << (l.logSaved.ok ? m_state.text(Text::UpdaterLogKept).arg(QDir::toNativeSeparators(l.logPath)) : l.logSaved.error);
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
                                + m_state.text(Text::EchoAllowCapability).arg(QCoreApplication::applicationFilePath())
                                + QLatin1Char('\n') + m_state.text(Text::EchoAllowGroup));
}

void UpdateDialog::reject()
{
    if (m_runningUpdater)
        return;
    m_echo->cancel();
    QDialog::reject();
}

} // namespace ru
