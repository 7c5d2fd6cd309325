/*
 * A fixed-size dialog that runs an external updater program, either on a serial port or on a
 * device reached by an Ethernet address chosen by Form_Type. Its layout is a title panel above
 * stacked bands; stackBands shows the serial band or the address band and sizes the window to the
 * visible ones. For Ethernet, Btn_UpdateClick first runs an echo check in a local event loop
 * (Send_Ping), then writes a job file (Compile_XML_Parameter), then launches; for serial it
 * launches directly. runUpdater disables the dialog while launchUpdater waits, and reportUpdate
 * turns the result into one message. m_runningUpdater and the echo check's running state keep a
 * second start, and the closing of the dialog, from happening during a run.
 */
#include "update/tfboot.h"

#include "app/appstate.h"
#include "kit/look.h"
#include "kit/messagebox.h"
#include "kit/plaintext.h"
#include "update/comports.h"
#include "update/programrunner.h"
#include "update/updatejob.h"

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

// Band heights in pixels; the window is the title plus the visible bands, e.g. serial 69 + 51 + 72
// + 40 = 232 and Ethernet 69 + 49 + 72 + 40 = 230.
constexpr int kWidth = 449;
constexpr int kTitleHeight = 69;
constexpr int kSerialHeight = 51;
constexpr int kAddressHeight = 49;
constexpr int kOptionsHeight = 72;
constexpr int kButtonHeight = 40;

// A full-width child panel; its height is what stackBands adds up.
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

TFBoot::TFBoot(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
    , m_echo(new EchoCheck(this))
{
    setObjectName(QStringLiteral("FBoot"));
    applyWindowLook(this, verdana(11));

    P_Title = new TitlePanel(this, kTitleHeight);
    P_Title->setGeometry(0, 0, kWidth, kTitleHeight);
    // Aliases to the title panel's own labels, so the texts can be set through this dialog's
    // members.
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
    connect(Btn_COM_List, &QAbstractButton::clicked, this, &TFBoot::update_ComPort);

    P_IP_Address = band(this, "P_IP_Address", kAddressHeight);
    L_IP_Address = label(P_IP_Address, "L_IP_Address", 16, 4);
    // Pointers to the members, so the loop can create E_IP1 to E_IP4 in turn.
    QLineEdit **edits[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        // The parts are 57 px apart and 41 px wide, which leaves a 16 px gap between them; a dot
        // label is placed in each gap, 45 px from the part's left edge.
        e->setGeometry(16 + i * 57, 22, 41, 21);
        // The dialog filters each part's keys (eventFilter) so that "." moves focus to the next
        // part.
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
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &TFBoot::reject);
    connect(Btn_Update, &QAbstractButton::clicked, this, &TFBoot::Btn_UpdateClick);

    // Tab goes down the bands; the band of the other kind is hidden and skipped.
    QWidget *order[] = {CB_COM_Port, Btn_COM_List, E_IP1, E_IP2, E_IP3, E_IP4,
                        CB_Update_Options, CB_Update_Option_Read_Back, Btn_Cancel, Btn_Update};
    // Links each widget to the next: ten widgets, nine setTabOrder calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Gives the dialog its texts and size before the first show; FormShow repeats both on each
    // show, so a Form_Type set in between takes effect.
    Set_Lang();
    stackBands();
}

void TFBoot::Set_Lang()
{
    const AppState &s = m_state;
    // Form_Type chooses between the serial and the Ethernet title and description.
    const bool serial = Form_Type == Type_Serial;
    setLiteralWindowTitle(this, s.text(serial ? 1000 : 1002));
    setFittedText(L_SW_Desc, s.text(serial ? 1001 : 1003));
    setFittedText(L_IP_Address, s.text(1006));
    for (int i = 0; i < 4; ++i)
        ipEdit(i)->setToolTip(s.text(1021 + i));
    setFittedText(L_Update_Options, s.text(1014));
    // The refill resets the selection to the first option; FormShow sets the remembered option
    // afterwards.
    CB_Update_Options->clear();
    CB_Update_Options->addItems({s.text(1015), s.text(1016), s.text(1017)});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Options->setToolTip(s.text(1032));
    CB_Update_Option_Read_Back->setText(literalMnemonicText(s.text(1018)));
    CB_Update_Option_Read_Back->setToolTip(s.text(1033));
    Btn_Cancel->setText(s.text(1019));
    Btn_Cancel->setToolTip(s.text(1034));
    Btn_Update->setText(s.text(1020));
    Btn_Update->setToolTip(s.text(1035));
}

void TFBoot::stackBands()
{
    const bool serial = Form_Type == Type_Serial;
    P_Serial->setVisible(serial);
    P_IP_Address->setVisible(!serial);
    int y = kTitleHeight;
    // Only the band of the current kind is placed; the hidden one keeps its old position.
    for (QWidget *b : {serial ? P_Serial : P_IP_Address, P_Options, P_Button}) {
        b->move(0, y);
        y += b->height();
    }
    setFixedClientSize(this, kWidth, y);
}

// i must be 0 to 3.
QLineEdit *TFBoot::ipEdit(int i) const
{
    QLineEdit *const edits[] = {E_IP1, E_IP2, E_IP3, E_IP4};
    return edits[i];
}

void TFBoot::showEvent(QShowEvent *e)
{
    // Only a show the program asks for reloads the form; a spontaneous one from the window system
    // keeps what the engineer typed.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TFBoot::FormShow()
{
    Set_Lang();
    setFittedText(L_SW_Code, m_state.Code_SW);
    stackBands();
    // A stored index outside the three options is clamped: 5 becomes 2 and −1 becomes 0.
    const int option = std::clamp(m_state.Update_Option_Index, 0, 2);
    if (Form_Type == Type_Serial) {
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.Update_Read_Back);
        update_ComPort();
        CB_COM_Port->setFocus();
    } else {
        std::array<QString, 4> parts;
        // The parts keep their current text (initially "0") when no address is remembered or it
        // does not split into four parts.
        if (!m_state.Last_IP_Address.isEmpty() && Split_IP_Address(m_state.Last_IP_Address, parts)) {
            for (int i = 0; i < 4; ++i)
                ipEdit(i)->setText(parts[i]);
        }
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.Update_Read_Back);
        E_IP1->setFocus();
    }
    centreOnScreen(this);
}

void TFBoot::update_ComPort()
{
    CB_COM_Port->clear();
    CB_COM_Port->addItems(listComPorts());
    // The first port is selected; with an empty list, none is.
    CB_COM_Port->setCurrentIndex(CB_COM_Port->count() > 0 ? 0 : -1);
}

bool TFBoot::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        for (int i = 0; i < 4; ++i) {
            // Only key presses in one of the four parts are handled; any key other than "." breaks
            // out of the loop and gets the default handling.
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
            // Returning true swallows the "." in the last part as well, where there is no next
            // part.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

QString TFBoot::typedAddress() const
{
    return E_IP1->text() + QLatin1Char('.') + E_IP2->text() + QLatin1Char('.') + E_IP3->text() + QLatin1Char('.')
           + E_IP4->text();
}

void TFBoot::Btn_UpdateClick()
{
    // While the echo check or the updater runs, a second click does nothing.
    if (m_echo->isRunning() || m_runningUpdater)
        return;
    const int option = CB_Update_Options->currentIndex();
    const bool readBack = CB_Update_Option_Read_Back->isChecked();
    if (Form_Type == Type_Serial) {
        // For serial, the choices are remembered before launch; for Ethernet, only after the
        // device has answered.
        m_state.Update_Option_Index = option;
        m_state.Update_Read_Back = readBack;
        UpdaterRequest request;
        request.kind = UpdaterRequest::Serial;
        request.program = m_state.exeFile(serialUpdaterName());
        request.port = CB_COM_Port->currentText();
        request.option = option;
        request.readBack = readBack;
        request.pathMaster = m_state.Path_Master;
        request.pathProject = m_state.Path_Project;
        runUpdater(request);
        return;
    }

    if (!Send_Ping()) {
        // Cancelled by the engineer: no message.
        if (m_echo->outcome() == EchoCheck::Outcome::Cancelled)
            return;
        if (m_echo->outcome() == EchoCheck::Outcome::NotPermitted)
            reportEchoNotPermitted();
        else if (ping_res == 2)
            MessageBox::warning(this, m_state.text(1036));
        else
            MessageBox::error(this, m_state.text(1037));
        return;
    }
    // Saved only after the device answered, so an address that did not answer is not offered next
    // time.
    m_state.Last_IP_Address = typedAddress();
    m_state.Update_Option_Index = option;
    m_state.Update_Read_Back = readBack;
    // The job file must exist before launch; the request names it through jobFile.
    if (!Compile_XML_Parameter())
        return;
    UpdaterRequest request;
    request.kind = UpdaterRequest::Ethernet;
    request.program = m_state.exeFile(ethernetUpdaterName());
    request.jobFile = m_state.exeFile(jobFileName());
    runUpdater(request);
}

bool TFBoot::Send_Ping()
{
    ping_res = 0;
    // Only Cancel stays live: the address and the choices are what is checked.
    QWidget *focus = focusWidget();
    // The address, the options and Update are disabled while Cancel stays live, so Cancel can
    // reach reject, which cancels the check.
    for (QWidget *w : {static_cast<QWidget *>(P_IP_Address), static_cast<QWidget *>(P_Options),
                       static_cast<QWidget *>(Btn_Update)})
        w->setEnabled(false);
    // The local loop keeps the dialog painting and handling input until EchoCheck::finished quits
    // it.
    QEventLoop loop;
    const auto done = connect(m_echo, &EchoCheck::finished, &loop, &QEventLoop::quit);
    m_echo->start(typedAddress());
    // The loop is entered only while the check runs, so a check that ended inside start does not
    // leave exec waiting for a finished that has already come.
    if (m_echo->isRunning())
        loop.exec();
    // The connection is removed before the loop goes out of scope.
    disconnect(done);
    for (QWidget *w : {static_cast<QWidget *>(P_IP_Address), static_cast<QWidget *>(P_Options),
                       static_cast<QWidget *>(Btn_Update)})
        w->setEnabled(true);
    // Focus goes back only to a widget that is enabled again, and only while the dialog still
    // shows (Cancel may have closed it).
    if (focus && focus->isEnabled() && isVisible())
        focus->setFocus();
    ping_res = m_echo->pingRes();
    // Only Answered counts as success; ping_res is kept for the caller's choice of message.
    return m_echo->outcome() == EchoCheck::Outcome::Answered;
}

bool TFBoot::Compile_XML_Parameter()
{
    EthernetJob job;
    job.ipAddress = typedAddress();
    job.option = CB_Update_Options->currentIndex();
    job.readBack = CB_Update_Option_Read_Back->isChecked();
    job.pathMaster = m_state.Path_Master;
    job.pathProject = m_state.Path_Project;
    // Whether the updater is a Windows program decides how the paths are written into the job.
    job.windowsPaths = updaterIsWindowsProgram(m_state.exeFile(ethernetUpdaterName()));
    const SaveResult r = writeJobFile(m_state.exeFile(jobFileName()), job);
    if (!r.ok)
        MessageBox::error(this, r.error);
    return r.ok;
}

QString TFBoot::updateLogPath() const
{
    // Empty when no project is active.
    if (!m_state.hasActiveProject())
        return {};
    return joinPath(joinPath(m_state.Path_Project, QStringLiteral("bin")), updateLogName());
}

void TFBoot::runUpdater(UpdaterRequest request)
{
    request.giveUpMs = updaterGiveUpMs;
    m_runningUpdater = true;
    QWidget *focus = focusWidget();
    // The whole dialog is disabled while launchUpdater runs the program and waits for it.
    setEnabled(false);
    const ProgramStarter start = [this](const QString &program, const QString &parameter, const RunOptions &o) {
        // Start_Program, when set, is used instead of runProgramAndWait.
        return Start_Program ? Start_Program(program, parameter, false, o) : runProgramAndWait(program, parameter, o);
    };
    m_lastLaunch = launchUpdater(request, start, updateLogPath());
    // Input held back during the wait reaches the disabled dialog now and is
    // dropped, so a click made meanwhile does not start another update.
    QCoreApplication::processEvents();
    setEnabled(true);
    if (focus)
        focus->setFocus();
    // Cleared only after processEvents, so reject and Btn_UpdateClick still refuse any input
    // flushed there.
    m_runningUpdater = false;
    reportUpdate(m_lastLaunch);
}

void TFBoot::reportUpdate(const UpdaterLaunch &l)
{
    const QFileInfo updater(l.request.program);
    const QString name = updater.fileName();
    const QString folder = QDir::toNativeSeparators(updater.absolutePath());
    QStringList parts;
    // An error unless the run ended normally: giving up is a warning and a clean exit is
    // information, while a signal or a nonzero exit status stays an error.
    enum { Info, Warn, Err } kind = Err;
    switch (l.fault) {
    case LaunchFault::Missing:
        parts << m_state.text(1040).arg(name, folder);
        break;
    case LaunchFault::NoWine:
        parts << m_state.text(1041).arg(name, folder, l.package);
        break;
    case LaunchFault::Unreadable:
    case LaunchFault::NotStarted:
        parts << m_state.text(1042).arg(name, folder, l.detail);
        break;
    case LaunchFault::PrefixUnusable:
        parts << m_state.text(1050).arg(QDir::toNativeSeparators(l.prefix), l.detail);
        break;
    case LaunchFault::PortUnmapped:
        parts << m_state.text(1049).arg(QStringLiteral("/dev/") + l.request.port, l.detail);
        break;
    case LaunchFault::None:
        if (l.run.end == RunEnd::GaveUp) {
            kind = Warn;
            // The elapsed time is shown in seconds with one decimal: 12345 ms gives qRound(123.45)
            // = 123, then 12.3.
            parts << m_state.text(1046).arg(name, QString::number(qRound(l.run.elapsedMs / 100.0) / 10.0));
        } else if (l.run.signal != 0) {
            parts << m_state.text(1045).arg(name, QString::number(l.run.signal));
        } else if (l.run.exitStatus != 0) {
            parts << m_state.text(1044).arg(name, QString::number(l.run.exitStatus));
        } else {
            kind = Info;
            parts << m_state.text(1043).arg(name);
        }
        break;
    }
    // Either the path where the log was saved or the error from saving it.
    if (!l.logPath.isEmpty())
        parts << (l.logSaved.ok ? m_state.text(1047).arg(QDir::toNativeSeparators(l.logPath)) : l.logSaved.error);
    // The last 10 output lines, only when the program actually ran.
    if (l.ran()) {
        const QStringList lines = lastOutputLines(l.run.output, 10);
        if (!lines.isEmpty())
            parts << m_state.text(1048) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    // The parts are separated by blank lines in one message.
    const QString text = parts.join(QStringLiteral("\n\n"));
    if (kind == Info)
        MessageBox::information(this, text);
    else if (kind == Warn)
        MessageBox::warning(this, text);
    else
        MessageBox::error(this, text);
}

void TFBoot::reportEchoNotPermitted()
{
    MessageBox::error(this, m_state.text(1051) + QLatin1Char('\n')
                                + m_state.text(1052).arg(QCoreApplication::applicationFilePath())
                                + QLatin1Char('\n') + m_state.text(1053));
}

void TFBoot::reject()
{
    // During an updater run, Esc and Cancel do nothing; otherwise an echo check in progress is
    // cancelled before the dialog closes.
    if (m_runningUpdater)
        return;
    m_echo->cancel();
    QDialog::reject();
}

} // namespace ru
