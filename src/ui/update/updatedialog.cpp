/*
 * A fixed-size dialog that sends an update to a converter over a serial port or an Ethernet
 * address, with the run carried out by an UpdateRun object whose signals the dialog follows.
 * startUpdate runs the configuration preflight again and builds an UpdateTarget from the controls.
 * runStateChanged then enables and disables controls for each state, and swaps Execute for Stop
 * while the updater runs. The echo check status, the updater's output and the elapsed time appear
 * in a run band that opens below the buttons. runFinished reports either a refusal or the launch
 * result, and load resets all of this on each show the program asks for.
 */
#include "ui/update/updatedialog.h"

#include "core/app/appstate.h"
#include "core/configuration/configurationfolder.h"
#include "core/lang/localeformat.h"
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
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace ru {

namespace {

// Band heights in pixels: kRunHeight is the full output band and kRunMinHeight the least it
// shrinks to on a short screen; kTextWidth leaves 16 px on each side, 449 − 32 = 417.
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

// A caption that does not fit is cut with "…" and the whole text becomes
// the hint, before the control's own hint.
template <class Button>
void setButtonText(Button *b, const QString &text, const QString &hint, int room)
{
    // room is the caption's width in pixels beside its glyph; callers pass the button's width less
    // 30 or 34.
    const QFontMetrics fm(b->font());
    if (fm.horizontalAdvance(text) <= room) {
        b->setText(text);
        b->setToolTip(hint);
    } else {
        b->setText(fm.elidedText(text, Qt::ElideRight, room));
        // With an empty hint, the whole text alone becomes the hint.
        b->setToolTip(hint.isEmpty() ? text : text + QLatin1Char('\n') + hint);
    }
}

} // namespace

UpdateDialog::UpdateDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
    , m_run(new UpdateRun(this))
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
    // Word wrap lets the summary take the two lines that updateSummary allows it.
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
    // Both handlers are needed: the summary shows the port, and portChanged keeps the last real
    // port to go back to when the other-port prompt is cancelled.
    connect(CB_COM_Port, &QComboBox::currentIndexChanged, this, &UpdateDialog::updateSummary);
    connect(CB_COM_Port, &QComboBox::currentIndexChanged, this, &UpdateDialog::portChanged);
    // activated comes only from the engineer, so choosing the other-port item in code never opens
    // the path prompt.
    connect(CB_COM_Port, &QComboBox::activated, this, &UpdateDialog::portActivated);

    P_IP_Address = band(this, "P_IP_Address", kAddressHeight);
    L_IP_Address = label(P_IP_Address, "L_IP_Address", 16, 4);
    QLineEdit **edits[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        e->setGeometry(16 + i * 57, 22, 41, 21);
        e->installEventFilter(this);
        // Every keystroke in a part updates the summary.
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
    // Fills the rest of the row after the four parts: 449 − 16 − 244 = 189 px wide.
    Btn_Config_IP->setGeometry(16 + 4 * 57, 19, kWidth - 16 - (16 + 4 * 57), 26);
    connect(Btn_Config_IP, &QAbstractButton::clicked, this, [this] {
        std::array<QString, 4> parts;
        // When m_configuredAddress is empty or does not split into four parts, the fields stay as
        // they are.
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
    // The output keeps at most kShownLines blocks; older lines drop off the top.
    T_Output->setMaximumBlockCount(kShownLines);
    T_Output->setGeometry(16, 20, kTextWidth, kRunHeight - 24);
    // Hidden until a run starts; stackBands counts it only once it is shown.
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
    // Stop takes Update's geometry; runStateChanged and finishRun show only one of them at a time.
    Btn_Stop->setGeometry(132, 6, 228, 28);
    Btn_Stop->hide();
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &UpdateDialog::reject);
    connect(Btn_Update, &QAbstractButton::clicked, this, &UpdateDialog::requestUpdate);
    connect(Btn_Stop, &QAbstractButton::clicked, this, &UpdateDialog::askToStop);

    // Tab goes down the bands and along each from the left; the band of the
    // other kind is hidden and skipped.
    QWidget *order[] = {CB_COM_Port, Btn_COM_List, E_IP1, E_IP2, E_IP3, E_IP4, Btn_Config_IP,
                        CB_Update_Options, CB_Update_Option_Read_Back, Btn_Cancel, Btn_Update, Btn_Stop, T_Output};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(m_run, &UpdateRun::stateChanged, this, &UpdateDialog::runStateChanged);
    connect(m_run, &UpdateRun::outputLines, this, &UpdateDialog::showOutput);
    connect(m_run, &UpdateRun::runningFor, this, &UpdateDialog::showRunningTime);
    connect(m_run, &UpdateRun::finished, this, &UpdateDialog::runFinished);

    // Texts and size are set before the first show; from then on languageChanged retranslates the
    // open dialog.
    retranslate();
    stackBands();
    connect(&m_state, &AppState::languageChanged, this, &UpdateDialog::retranslate);
}

// Modal; m_wantsCommunication is cleared here, and preflight sets it when the engineer chooses to
// open the communication step.
int UpdateDialog::run(Kind kind, const PreflightConsent &consent)
{
    m_kind = kind;
    m_consent = consent;
    m_wantsCommunication = false;
    return exec();
}

// The same as run, but the dialog is shown without blocking.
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
        // Clears a hint left over from an earlier, longer text.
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
    // The description may run from the label's left edge to 8 px short of the window's right edge.
    setLabelText(L_SW_Desc, s.text(serial ? Text::UpdateSerialDescription : Text::UpdateEthernetDescription),
                 kWidth - L_SW_Desc->x() - 8);
    setLabelText(L_COM_Port, s.text(Text::ComPortLabel), kTextWidth);
    Btn_COM_List->setToolTip(s.text(Text::ComPortRefreshHint));
    setLabelText(L_IP_Address, s.text(Text::DeviceAddress), kTextWidth);
    for (int i = 0; i < 4; ++i)
        ipEdit(i)->setToolTip(s.text(Text::AddressByte1Hint + i));
    setLabelText(L_Update_Options, s.text(Text::UpdateOptions), kTextWidth);
    // The index is kept across the refill, with signals blocked so updateSummary does not run on
    // an empty list; −1 (the first fill) becomes 0.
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
    // The text is measured against the box's width less 24 px for the check mark; when it is
    // longer, the hint starts with the whole text.
    CB_Update_Option_Read_Back->setToolTip(
        QFontMetrics(CB_Update_Option_Read_Back->font()).horizontalAdvance(s.text(Text::ReadBack))
                > CB_Update_Option_Read_Back->width() - 24
            ? s.text(Text::ReadBack) + QLatin1Char('\n') + s.text(Text::ReadBackHint)
            : s.text(Text::ReadBackHint));
    // After any launch result, whether the updater ran or failed to start, the way out reads
    // Close; load clears m_lastLaunch, so a new showing reads Cancel again.
    const bool done = m_lastLaunch.ran() || m_lastLaunch.fault != LaunchFault::None;
    setButtonText(Btn_Cancel, s.text(done ? Text::UpdateClose : Text::UpdateCancel),
                  s.text(done ? Text::UpdateCloseHint : Text::UpdateCancelHint), Btn_Cancel->width() - 34);
    setButtonText(Btn_Update, s.text(Text::UpdateStart), s.text(Text::UpdateStartHint), Btn_Update->width() - 34);
    setButtonText(Btn_Stop, s.text(Text::UpdaterStop), s.text(Text::UpdaterStopHint), Btn_Stop->width() - 34);
    T_Output->setToolTip(s.text(Text::UpdaterOutputHint));
    T_Output->setAccessibleName(s.text(Text::UpdateOutputHeading));
    // Captioned only when there is an address from the configuration; otherwise load hides the
    // button.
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
        const QString port = selectedPort();
        // With no port, or the other-port item selected, a placeholder text.
        target = port.isEmpty() ? s.text(Text::UpdateNoPortTarget) : portDevicePath(port);
    } else {
        target = typedAddress();
    }
    // Up to two lines; beyond them cut, the whole text as the hint.
    const QString text = s.text(Text::UpdateSummary).arg(CB_Update_Options->currentText(), s.activeProject, target);
    const QFontMetrics fm(L_Target->font());
    // The height is measured with wrapping at kTextWidth; the text fits when it takes at most two
    // line spacings.
    const bool fits = fm.boundingRect(QRect(0, 0, kTextWidth, 10000), Qt::TextWordWrap, text).height()
                      <= 2 * fm.lineSpacing();
    L_Target->setTextFormat(Qt::PlainText);
    // Otherwise it is elided to one line of twice the width, less about eight average characters,
    // leaving room for what wrapping at word breaks loses.
    L_Target->setText(fits ? text : fm.elidedText(text, Qt::ElideRight, 2 * kTextWidth - fm.averageCharWidth() * 8));
    L_Target->setToolTip(fits ? QString() : text);
    L_Target->setGeometry(16, 2, kTextWidth, kTargetHeight - 4);
}

void UpdateDialog::stackBands()
{
    const bool serial = m_kind == Serial;
    P_Serial->setVisible(serial);
    P_IP_Address->setVisible(!serial);
    // The output goes under the buttons: a run that starts moves nothing,
    // so Stop takes Execute's place and the window grows downwards only.
    QList<QWidget *> bands{P_Target, serial ? P_Serial : P_IP_Address, P_Options, P_Button};
    // isHidden rather than isVisible, so the band counts even before the dialog itself is shown.
    if (!P_Run->isHidden())
        bands << P_Run;
    // Every band but the output, e.g. Ethernet 69 + 34 + 49 + 72 + 40 = 264.
    int fixed = kTitleHeight;
    for (QWidget *b : bands)
        fixed += b == P_Run ? 0 : b->height();
    // Never past the screen's bottom: the output shrinks first. A window
    // on the screen keeps its place; one not shown yet has the whole height.
    int runHeight = kRunHeight;
    if (!P_Run->isHidden()) {
        if (QScreen *sc = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect avail = sc->availableGeometry();
            // The window system's frame height; 0 while it is not yet known.
            const int frame = std::max(0, frameGeometry().height() - geometry().height());
            int room = avail.height() - frame - fixed;
            if (isVisible()) {
                const int below = std::max(0, frameGeometry().bottom() - geometry().bottom());
                // On screen, room is also bounded by the distance from the window's current top to
                // the screen's bottom, less the frame below the window.
                room = std::min(room, avail.bottom() + 1 - below - geometry().top() - fixed);
            }
            // A room of 120 gives 120, a room of 40 gives 70 (showRunBand then pulls the window
            // up), and a room of 400 gives 180.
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
    // A new showing forgets the last result, so Cancel reads Cancel again and the output band is
    // closed.
    m_lastLaunch = UpdaterLaunch();
    P_Run->hide();
    T_Output->clear();
    L_Run->clear();
    // The address Step 2 gives the converter, offered beside the remembered one.
    m_configuredAddress.clear();
    if (m_kind == Ethernet && m_state.hasActiveProject()) {
        // A failed read falls back to defaults, but only an existing, read file whose address
        // splits into four parts sets m_configuredAddress.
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
    // Runs after m_configuredAddress is set, so the button's caption carries the address.
    retranslate();
    setFittedText(L_SW_Code, m_state.productCode);
    // Clamped as in the older form: 5 becomes 2 and −1 becomes 0.
    const int option = std::clamp(m_state.settings.updateOption, 0, 2);
    if (m_kind == Serial) {
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.settings.updateReadBack);
        refreshComPorts();
        CB_COM_Port->setFocus();
    } else {
        std::array<QString, 4> parts;
        if (!m_state.settings.lastIpAddress.isEmpty() && splitIpAddress(m_state.settings.lastIpAddress, parts)) {
            for (int i = 0; i < 4; ++i)
                ipEdit(i)->setText(parts[i]);
        }
        CB_Update_Options->setCurrentIndex(option);
        CB_Update_Option_Read_Back->setChecked(m_state.settings.updateReadBack);
        E_IP1->setFocus();
    }
    // stackBands runs before centring, so the centring uses the final size.
    updateSummary();
    stackBands();
    centreOnScreen(this);
    // Where the screen is short (a large scale factor), the window opens
    // high enough for its output to open below it: a run then moves nothing.
    if (QScreen *sc = screen()) {
        const QRect avail = sc->availableGeometry();
        // How far the frame would pass the available bottom if the full output opened, e.g. bottom
        // 900 and available bottom 1000 give 900 + 180 − 1000 = 80, so the window moves up 80 px,
        // never above the available top.
        const int overflow = frameGeometry().bottom() + kRunHeight - avail.bottom();
        if (overflow > 0)
            move(x(), std::max(avail.top(), y() - overflow));
    }
}

// The item that asks for a port by its path.
constexpr int kOtherPortRole = Qt::UserRole + 1;

void UpdateDialog::refreshComPorts()
{
    // With signals blocked, the refill emits no currentIndexChanged, so portChanged does not run;
    // m_portIndex and the summary are set at the end instead.
    const QSignalBlocker quiet(CB_COM_Port);
    CB_COM_Port->clear();
    const QStringList ports = listComPorts();
    CB_COM_Port->addItems(ports);
    // The port chosen by path last time, unless the system lists it anyway.
    const QString other = m_state.settings.otherSerialPort;
    // A remembered "/dev/ttyUSB0" counts as listed when "ttyUSB0" is in the list; that entry is
    // then selected instead of adding a duplicate.
    const bool listed = other.startsWith(QStringLiteral("/dev/")) && ports.contains(other.mid(5));
    if (!other.isEmpty() && !listed)
        CB_COM_Port->addItem(other);
    // The last item is always the other-port entry, marked with kOtherPortRole.
    CB_COM_Port->addItem(m_state.text(Text::OtherSerialPort));
    CB_COM_Port->setItemData(CB_COM_Port->count() - 1, true, kOtherPortRole);
    // The first listed port, or none for an empty list; a remembered path overrides this with its
    // list index when listed, otherwise with ports.size(), the index of the item added right after
    // the listed ones.
    int current = ports.isEmpty() ? -1 : 0;
    if (!other.isEmpty())
        current = listed ? int(ports.indexOf(other.mid(5))) : int(ports.size());
    CB_COM_Port->setCurrentIndex(current);
    m_portIndex = current;
    updateSummary();
}

QString UpdateDialog::selectedPort() const
{
    const int i = CB_COM_Port->currentIndex();
    // With no selection, or the other-port item selected, the result is empty.
    if (i < 0 || CB_COM_Port->itemData(i, kOtherPortRole).toBool())
        return QString();
    return CB_COM_Port->itemText(i);
}

void UpdateDialog::portChanged(int index)
{
    // m_portIndex follows every real choice but never the other-port item, so a cancelled prompt
    // can go back to it.
    if (index < 0 || !CB_COM_Port->itemData(index, kOtherPortRole).toBool())
        m_portIndex = index;
}

void UpdateDialog::portActivated(int index)
{
    if (index < 0 || !CB_COM_Port->itemData(index, kOtherPortRole).toBool())
        return;
    // An empty path means cancelled, blank or refused.
    const QString path = askPortPath();
    if (path.isEmpty()) {
        // Cancelled or refused: the port chosen before stays.
        CB_COM_Port->setCurrentIndex(m_portIndex);
        return;
    }
    // Remembered in the settings; the rebuilt list then selects the new path.
    m_state.settings.otherSerialPort = path;
    refreshComPorts();
}

QString UpdateDialog::askPortPath()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PortPathDialog"));
    dialog.setWindowTitle(m_state.text(Text::OtherSerialPortTitle));
    dialog.setLabelText(m_state.text(Text::OtherSerialPortPrompt));
    dialog.setOkButtonText(m_state.text(Text::NewConfigurationOk));
    dialog.setCancelButtonText(m_state.text(Text::NewConfigurationCancel));
    dialog.setInputMode(QInputDialog::TextInput);
    // The long prompt wraps: the dialog keeps about the width of this one.
    if (auto *prompt = dialog.findChild<QLabel *>())
        prompt->setWordWrap(true);
    // As wide as this dialog, as high as the prompt needs.
    dialog.resize(width(), dialog.sizeHint().height());
    // Prefilled with the last path, or "/dev/" when there is none.
    dialog.setTextValue(m_state.settings.otherSerialPort.isEmpty() ? QStringLiteral("/dev/") : m_state.settings.otherSerialPort);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // Trimmed, so input of only whitespace counts as cancelling.
    const QString path = dialog.textValue().trimmed();
    if (path.isEmpty())
        return QString();
    // A refused path gets an error message and an empty result, which portActivated treats as a
    // cancel.
    if (!usablePortPath(path)) {
        MessageBox::error(this, m_state.text(Text::OtherSerialPortUnusable).arg(path));
        return QString();
    }
    return path;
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
        // A focused, live picture button is clicked, so Enter on Cancel cancels; any other focused
        // widget, such as an address part, makes Enter press Execute.
        auto *button = qobject_cast<PictureButton *>(focusWidget());
        if (button && button->isEnabled() && button->isVisible())
            button->click();
        else if (Btn_Update->isEnabled() && Btn_Update->isVisible())
            Btn_Update->click();
        // Consumed in every case, so QDialog's own default-button handling never runs.
        return;
    }
    QDialog::keyPressEvent(e);
}

QString UpdateDialog::typedAddress() const
{
    return E_IP1->text() + QLatin1Char('.') + E_IP2->text() + QLatin1Char('.') + E_IP3->text() + QLatin1Char('.')
           + E_IP4->text();
}

bool UpdateDialog::preflight()
{
    const AppState &s = m_state;
    // The files again: they may have changed since the dialog opened.
    const ConfigurationPreflight files = checkConfigurationFiles(s.projectDir);
    // m_consent comes from run or showFor and is updated by the answers, so each agreement holds
    // for the rest of this showing.
    switch (askAboutConfiguration(this, s, files, m_consent)) {
    case PreflightAnswer::GoOn:
        return true;
    case PreflightAnswer::OpenCommunication:
        m_wantsCommunication = true;
        // QDialog::reject is called directly, which bypasses this class's reject with its stop
        // question and its ending of leftovers.
        QDialog::reject();
        return false;
    case PreflightAnswer::Cancel:
        return false;
    }
    // Reached only with a value outside the enum.
    return false;
}

void UpdateDialog::reportRefusal(const UpdateResult &r)
{
    const AppState &s = m_state;
    switch (r.step) {
    case UpdateResult::FirmwareRefused:
        // A missing file is named together with the chosen option's text; any other problem gives
        // its reason text.
        if (r.firmware.problem == FirmwareCheck::Missing)
            MessageBox::error(this, s.text(Text::FirmwareMissing)
                                        .arg(r.firmware.file, CB_Update_Options->itemText(m_run->target().option),
                                             QDir::toNativeSeparators(r.firmware.folder)));
        else
            MessageBox::error(this, s.text(Text::FirmwareUnusable)
                                        .arg(r.firmware.file, QDir::toNativeSeparators(r.firmware.folder),
                                             s.text(r.firmware.why)));
        return;
    case UpdateResult::PortRefused:
        switch (r.port.problem) {
        // No problem: no message.
        case PortCheck::None:
            return;
        case PortCheck::NoPort:
            MessageBox::error(this, s.text(Text::NoComPort));
            return;
        case PortCheck::Permission:
            MessageBox::error(this, portPermissionMessage(r.port, s.texts));
            return;
        case PortCheck::CannotOpen:
            MessageBox::error(this, s.text(Text::PortCannotOpen).arg(r.port.device, s.text(r.port.why)));
            return;
        }
        return;
    case UpdateResult::EchoFailed: {
        // Cancelled by the engineer: no message.
        if (r.echo == EchoCheck::Outcome::Cancelled)
            return;
        // Clears the "checking" status from the run band.
        L_Run->clear();
        const QString address = m_run->target().address;
        const EchoCheck *echo = m_run->echoCheck();
        if (r.echo == EchoCheck::Outcome::NotPermitted)
            reportEchoNotPermitted();
        else if (m_run->pingResult() == 2 || r.echo == EchoCheck::Outcome::Silent)
            MessageBox::warning(this, s.text(Text::DeviceNotFound) + QLatin1Char('\n')
                                          + s.text(Text::DeviceNotFoundDetail)
                                                .arg(address, QString::number(echo->settings.giveUpMs / 1000)));
        else if (echo->fault().kind != FaultKind{})
            MessageBox::error(this, s.text(Text::CheckAddress) + QLatin1Char('\n')
                                        + s.text(Text::CheckAddressDetail).arg(address, s.text(echo->fault())));
        else
            MessageBox::error(this, s.text(Text::CheckAddress));
        return;
    }
    case UpdateResult::JobNotWritten:
        MessageBox::error(this, s.text(r.job.fault()));
        return;
    // Launches are reported by runFinished.
    case UpdateResult::Launched:
        return;
    }
}

void UpdateDialog::requestUpdate()
{
    // Run from the click's handler, the wait would keep the mouse bound to
    // this button: Stop and Cancel could not be clicked during it.
    if (m_startQueued || isBusy())
        return;
    // Stops a second click, or a second Enter, from queuing another start before the first one
    // runs.
    m_startQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_startQueued = false;
        // If the dialog closed in the meantime, nothing starts.
        if (isVisible())
            startUpdate();
    });
}

void UpdateDialog::startUpdate()
{
    if (m_run->isBusy())
        return;
    UpdateTarget target;
    target.kind = m_kind == Serial ? UpdateKind::Serial : UpdateKind::Ethernet;
    target.option = CB_Update_Options->currentIndex();
    target.readBack = CB_Update_Option_Read_Back->isChecked();
    // The preflight runs before the port or address is read; it may cancel, or close the dialog
    // for the communication step.
    if (!preflight())
        return;
    if (m_kind == Serial) {
        target.port = selectedPort();
        target.updater = m_state.baseFile(serialUpdaterName());
    } else {
        target.address = typedAddress();
        target.updater = m_state.baseFile(ethernetUpdaterName());
        target.jobFile = m_state.baseFile(jobFileName());
    }
    target.masterDir = m_state.masterDir;
    target.projectDir = m_state.projectDir;
    target.logPath = updateLogPath();
    target.giveUpMs = updaterGiveUpMs;
    target.wineLibFolder = wineLibFolder;
    // From here on, the run drives the dialog through its signals.
    m_run->execute(target);
}

void UpdateDialog::runStateChanged(UpdateRun::State state)
{
    // The echo check leaves only Cancel live: the address and the choices
    // are what is checked.
    const QList<QWidget *> checked{P_IP_Address, P_Options, Btn_Update};
    if (state == UpdateRun::State::CheckingEcho) {
        showRunBand(m_state.text(Text::EchoChecking).arg(m_run->target().address));
        // Focus is saved so it can be restored when the check ends, whatever state follows it.
        m_echoFocus = focusWidget();
        for (QWidget *w : checked)
            w->setEnabled(false);
        m_echoShown = true;
        return;
    }
    // Any state after CheckingEcho enables the widgets again; focus goes back only to a widget
    // that is enabled and only while the dialog shows.
    if (m_echoShown) {
        m_echoShown = false;
        for (QWidget *w : checked)
            w->setEnabled(true);
        if (m_echoFocus && m_echoFocus->isEnabled() && isVisible())
            m_echoFocus->setFocus();
        m_echoFocus = nullptr;
    }
    const UpdateTarget &t = m_run->target();
    switch (state) {
    case UpdateRun::State::Sending:
        // The checks passed: these choices are the ones offered next time.
        if (t.kind == UpdateKind::Ethernet)
            m_state.settings.lastIpAddress = t.address;
        m_state.settings.updateOption = t.option;
        m_state.settings.updateReadBack = t.readBack;
        break;
    case UpdateRun::State::Running:
        // The output of the previous run is cleared as each run starts.
        T_Output->clear();
        // Everything but Stop rests while the updater runs; the window paints.
        for (QWidget *w : {P_Serial, P_IP_Address, P_Options})
            w->setEnabled(false);
        // Cancel is disabled; Esc and the close box go through reject, which asks whether to stop.
        Btn_Cancel->setEnabled(false);
        Btn_Update->hide();
        Btn_Stop->setEnabled(true);
        Btn_Stop->show();
        // Focus moves to Stop, the only live button.
        Btn_Stop->setFocus();
        // Elapsed time starts at "0"; showRunningTime updates it afterwards.
        showRunBand(m_state.text(Text::UpdaterRunning)
                        .arg(m_run->updaterName(), QStringLiteral("0"), QString::number(t.giveUpMs / 1000)));
        break;
    case UpdateRun::State::Stopping:
        // Disabled so the question cannot be asked again while the updater stops.
        Btn_Stop->setEnabled(false);
        setLabelText(L_Run, m_state.text(Text::UpdaterStopping).arg(m_run->updaterName()), kTextWidth);
        break;
    case UpdateRun::State::Ended:
        // A Stop question still open when the updater ends no longer matters.
        if (!m_askingStop)
            break;
        // Only visible message boxes that are direct children, the open Stop question among them,
        // are rejected, which closes the question unanswered.
        for (QMessageBox *box : findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
            if (box->isVisible())
                box->reject();
        break;
    case UpdateRun::State::Idle:
    case UpdateRun::State::CheckingEcho:
        break;
    }
}

void UpdateDialog::runFinished(const UpdateResult &result)
{
    if (result.step != UpdateResult::Launched) {
        reportRefusal(result);
        return;
    }
    // Kept for retranslate's Close caption and for the report.
    m_lastLaunch = result.launch;
    finishRun();
    reportUpdate(m_lastLaunch, result.stopTooLate);
    // Started once the report returns, so keyPressEvent ignores Enter for 700 ms after it.
    m_resultShown.start();
}

void UpdateDialog::showRunBand(const QString &status)
{
    // Only a run band that was hidden restacks the window and may move it.
    const bool wasHidden = P_Run->isHidden();
    P_Run->show();
    setLabelText(L_Run, status, kTextWidth);
    if (wasHidden) {
        stackBands();
        // Grown downwards; pulled up only when even the smallest output
        // would leave the screen.
        if (QScreen *sc = screen()) {
            const QRect avail = sc->availableGeometry();
            QRect f = frameGeometry();
            // A frame bottom of 1050 against an available bottom of 1000 moves the window up 50
            // px, never above the available top.
            if (f.bottom() > avail.bottom())
                move(x(), std::max(avail.top(), y() - (f.bottom() - avail.bottom())));
        }
    }
}

QString UpdateDialog::updateLogPath() const
{
    if (!m_state.hasActiveProject())
        return {};
    return ConfigurationFolder(m_state.projectDir).updateLog();
}

void UpdateDialog::showRunningTime(qint64 elapsedMs)
{
    // Whole seconds, truncated: 2999 ms shows 2.
    setLabelText(L_Run,
                 m_state.text(Text::UpdaterRunning)
                     .arg(m_run->updaterName(), QString::number(elapsedMs / 1000),
                          QString::number(m_run->target().giveUpMs / 1000)),
                 kTextWidth);
}

void UpdateDialog::dropLastShownLine()
{
    QTextDocument *doc = T_Output->document();
    // With one block left, even an empty one, everything is cleared.
    if (doc->blockCount() <= 1) {
        T_Output->clear();
        return;
    }
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // Removing the last block with its preceding break leaves no empty line behind.
    c.select(QTextCursor::BlockUnderCursor); // with the line break before it
    c.removeSelectedText();
}

void UpdateDialog::showOutput(int dropShown, const QStringList &lines)
{
    // The last dropShown lines are removed before the new ones are appended, so a run can replace
    // lines it sent before.
    for (int i = 0; i < dropShown; ++i)
        dropLastShownLine();
    if (!lines.isEmpty())
        T_Output->appendPlainText(lines.join(QLatin1Char('\n')));
}

void UpdateDialog::finishRun()
{
    const UpdaterLaunch &l = m_lastLaunch;
    const QString name = m_run->updaterName();
    // A run that ran is shown as stopped or ended, with its time; a launch that failed to start
    // clears the status.
    if (l.ran())
        setLabelText(L_Run,
                     wasStopped(l) ? m_state.text(Text::UpdaterStopped).arg(name, shownSeconds(m_state.texts, l.run.elapsedMs))
                                   : m_state.text(Text::UpdaterEndedAfter).arg(name, shownSeconds(m_state.texts, l.run.elapsedMs)),
                     kTextWidth);
    else
        L_Run->clear();
    for (QWidget *w : {P_Serial, P_IP_Address, P_Options})
        w->setEnabled(true);
    Btn_Stop->hide();
    Btn_Update->show();
    Btn_Cancel->setEnabled(true);
    // After a result the way out reads Close.
    retranslate();
    // Focus goes back to Execute once the run is over.
    Btn_Update->setFocus();
}

bool UpdateDialog::askToStop()
{
    // When canStop is false, nothing is asked and false is returned.
    if (!m_run->canStop())
        return false;
    // Lets the Ended state close this question if the updater ends while it is open.
    m_askingStop = true;
    const bool yes = MessageBox::confirm(this, m_state.text(Text::UpdaterStopQuestion).arg(m_run->updaterName()));
    m_askingStop = false;
    // The answer goes to stop either way, and its result is returned.
    return m_run->stop(yes);
}

void UpdateDialog::reportUpdate(const UpdaterLaunch &l, bool stopTooLate)
{
    const QFileInfo updater(l.request.program);
    const QString name = updater.fileName();
    const QString folder = QDir::toNativeSeparators(updater.absolutePath());
    const QString detail = l.detail ? m_state.text(*l.detail) : QString();
    QStringList parts;
    // Stop was confirmed, but the updater ended another way first; a leading line says so.
    if (stopTooLate && l.run.end != RunEnd::Stopped)
        parts << m_state.text(Text::UpdaterEndedBeforeStop).arg(name);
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
        parts << m_state.text(Text::SerialPortUnmapped).arg(portDevicePath(l.request.port), detail);
        break;
    case LaunchFault::None:
        if (l.run.end == RunEnd::Stopped) {
            kind = Warn;
            parts << m_state.text(Text::UpdaterStopped).arg(name, shownSeconds(m_state.texts, l.run.elapsedMs));
        } else if (l.run.end == RunEnd::GaveUp) {
            kind = Warn;
            // The limit shown is the request's give-up time, not the elapsed time.
            parts << m_state.text(Text::UpdaterEndedAtLimit).arg(name, shownSeconds(m_state.texts, l.request.giveUpMs));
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
    QString text = m_state.text(Text::EchoNotPermitted) + QLatin1Char('\n');
    // Installed, the echo program should have its capability: when setcap
    // failed at installation, say that this is why.
    const QString echo = echoProgramPath();
    // Said only when the echo program exists and lacks the raw-socket capability.
    if (QFileInfo(echo).isFile() && !hasRawSocketCapability(echo))
        text += m_state.text(Text::EchoProgramNoCapability).arg(echo) + QLatin1Char('\n');
    text += m_state.text(Text::EchoAllowCapability).arg(echo) + QLatin1Char('\n') + m_state.text(Text::EchoAllowGroup);
    MessageBox::error(this, text);
}

void UpdateDialog::reject()
{
    // Esc and the close box during a run ask to stop it; the dialog stays.
    if (m_run->isRunningUpdater()) {
        askToStop();
        return;
    }
    // Otherwise any echo check is cancelled and leftovers are ended before the dialog closes.
    m_run->echoCheck()->cancel();
    m_run->endLeftovers();
    QDialog::reject();
}

UpdateDialog::~UpdateDialog()
{
    // Leftovers are ended here as well, for a dialog destroyed without reject.
    m_run->endLeftovers();
}

} // namespace ru
