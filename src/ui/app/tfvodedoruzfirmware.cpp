/*
 * Builds and runs the main window: a fixed-size form of labels and picture buttons placed in
 * pixels. Every button click goes through Btn_Click, which routes it to the configuration,
 * options, parameter, access and device-update actions. The window shares the AppState it is
 * given; each action reads or changes that state, then refreshes the labels through
 * showActiveConfiguration or Set_Lang. The dialogs are reached through FAbout, FSoftOptions and
 * the other dialog pointers, and any of them left null is skipped. A QTimer drives the version
 * check, and closing the window writes the settings.
 */
#include "app/tfvodedoruzfirmware.h"

#include "access/tfdnets_modbuss_set_access.h"
#include "app/appstate.h"
#include "app/maker.h"
#include "app/settings.h"
#include "configs/tfnew_project.h"
#include "configs/tfopenconf.h"
#include "image/configimage.h"
#include "kit/look.h"
#include "kit/messagebox.h"
#include "kit/plaintext.h"
#include "options/tfabout.h"
#include "options/tfsoftoptions.h"
#include "options/versioncheck.h"
#include "pargen/tfpargen.h"
#include "update/programrunner.h"
#include "update/tfboot.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

namespace ru {

// The AppState is held by reference for the window's whole life, so it must outlive the window;
// all controls exist only once FormCreate has run.
TFVodedoruzFirmWare::TFVodedoruzFirmWare(AppState &state, const QString &baseDir, QWidget *parent)
    : QWidget(parent, kFixedWindowFlags)
    , m_state(state)
{
    setObjectName(QStringLiteral("FVodedoruzFirmWare"));
    FormCreate(baseDir);
}

TFVodedoruzFirmWare::~TFVodedoruzFirmWare() = default;

// Used for every label on the form. The colour is set through the palette's WindowText role, which
// QLabel draws its text with; it is grey unless the caller passes another colour, as LL_Update
// does with blue.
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

// Creates a child picture button at a fixed geometry; the three top-right buttons pass 48 and the
// step buttons pass 30.
static PictureButton *makeButton(QWidget *parent, const char *name, Glyph glyph, int picture,
                                 const QRect &geometry)
{
    auto *b = new PictureButton(glyph, picture, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

void TFVodedoruzFirmWare::FormCreate(const QString &baseDir)
{
    // Layout first: positions and client size are fixed pixels.
    applyWindowLook(this, verdana(11));
    const QFont bold = verdana(11, true);
    L_SW_Code = makeLabel(this, "L_SW_Code", 16, 8, verdana(32));
    L_SW_Desc = makeLabel(this, "L_SW_Desc", 16, 42, bold);
    LL_Update = makeLabel(this, "LL_Update", 208, 19, verdana(11), QColor(0, 0, 255));
    LL_Update->resize(294, 17);
    // The one link: its target is ours, its text escaped by linkAnchor().
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // External opening is off, so only the linkActivated lambda below opens the address.
    LL_Update->setOpenExternalLinks(false);
    // Stays hidden until Timer_UpdateTimer learns that a newer version exists.
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });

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
    Btn_Set_Access->setText(QStringLiteral("Set Access"));

    L_Zorvik = makeLabel(this, "L_Zorvik", 565, 260, bold);
    L_Zorvik->setCursor(Qt::PointingHandCursor);
    // The label is not a button, so the filter turns its mouse release into L_ZorvikClick.
    L_Zorvik->installEventFilter(this);

    // Each lambda captures its own button pointer, which Btn_Click compares against the members to
    // pick the action.
    for (PictureButton *b : {Btn_Info, Btn_Opz, Btn_Close, Btn_New, Btn_Open, Btn_Prm_Gen, Btn_Set_Access,
                             Btn_CreateBin, Btn_CreateBinSer})
        connect(b, &QAbstractButton::clicked, this, [this, b] { Btn_Click(b); });

    // 244 + 152: the client height follows the Step 4 buttons.
    setFixedClientSize(this, 694, 396);

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    // 60000 ms: the first check comes one minute after the timer starts; Timer_UpdateTimer
    // switches to the longer interval after each answer.
    Timer_Update->setInterval(60000);
    connect(Timer_Update, &QTimer::timeout, this, &TFVodedoruzFirmWare::Timer_UpdateTimer);

    // Program state: folders, settings, texts, last configuration.
    m_state.startUp(baseDir);
    // Reads Enable_Internet and Enable_Update from the settings that startUp brings in, so it must
    // follow it.
    updateTimerState();

    setWindowTitle(m_state.Title_SW);
    setFittedText(L_SW_Code, m_state.Code_SW);
    setFittedText(L_SW_Desc, m_state.Desc_SW);
    setFittedText(L_Zorvik, makerWebAddress());
    // Set_Lang also fills the two configuration labels through showActiveConfiguration.
    Set_Lang();
    Set_Files();
}

void TFVodedoruzFirmWare::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(192, 192, 192)); // Shape2: silver outline, no fill
    p.setBrush(Qt::NoBrush);
    // Spans x 80 to 427 and y 70 to 105, framing L_Name_Conf at y 75 and L_Name_Conf_L2 at y 88.
    p.drawRect(80, 70, 347, 35);
    p.setPen(QColor(160, 160, 160)); // Shape1: separator
    // At y 295, just below the Step 4 buttons, which end at 244 + 36 = 280.
    p.drawLine(10, 295, 683, 295);
}

bool TFVodedoruzFirmWare::eventFilter(QObject *o, QEvent *e)
{
    // Returning true consumes the release, so the label itself never handles it.
    if (o == L_Zorvik && e->type() == QEvent::MouseButtonRelease) {
        L_ZorvikClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TFVodedoruzFirmWare::showActiveConfiguration()
{
    // With a configuration active: text 11 over its name; with none: texts 9 and 10 on the two
    // lines.
    if (!m_state.Active_Project.isEmpty()) {
        setFittedText(L_Name_Conf, m_state.text(11));
        setFittedText(L_Name_Conf_L2, m_state.Active_Project);
    } else {
        setFittedText(L_Name_Conf, m_state.text(9));
        setFittedText(L_Name_Conf_L2, m_state.text(10));
    }
}

void TFVodedoruzFirmWare::Set_Lang()
{
    const AppState &s = m_state;
    setFittedText(L_Begin, s.text(0));
    setFittedText(L_Step_1, s.text(1));
    setFittedText(L_Step_2, s.text(2));
    setFittedText(L_Step_3, s.text(3));
    setFittedText(L_Step_4, s.text(4));
    Btn_Info->setToolTip(s.text(12));
    Btn_Opz->setToolTip(s.text(13));
    Btn_Close->setToolTip(s.text(14));
    Btn_New->setText(s.text(15));
    Btn_New->setToolTip(s.text(28));
    Btn_Open->setText(s.text(16));
    Btn_Open->setToolTip(s.text(29));
    Btn_Prm_Gen->setText(s.text(20));
    Btn_Prm_Gen->setToolTip(s.text(30));
    Btn_CreateBin->setText(s.text(17));
    Btn_CreateBin->setToolTip(s.text(37));
    Btn_CreateBinSer->setText(s.text(22));
    Btn_CreateBinSer->setToolTip(s.text(38));
    // A hidden link is left alone; Timer_UpdateTimer sets its text whenever it shows it.
    if (!LL_Update->isHidden())
        LL_Update->setText(linkAnchor(downloadPageUrl(), s.text(19)));
    showActiveConfiguration();
}

void TFVodedoruzFirmWare::Set_Files()
{
    m_state.Set_Files();
}

// The branches above the project check (new, open, close, info, options) work with no
// configuration active; every button below it first needs one.
void TFVodedoruzFirmWare::Btn_Click(QObject *b)
{
    if (b == Btn_New) {
        Create_New_Project();
    } else if (b == Btn_Open) {
        Open_Project();
    } else if (b == Btn_Close) {
        close();
    } else if (b == Btn_Info) {
        if (FAbout)
            FAbout->exec();
    } else if (b == Btn_Opz) {
        // Settings are written and the timer re-evaluated only when the options are confirmed.
        if (FSoftOptions && FSoftOptions->exec() == QDialog::Accepted) {
            Save_Setting();
            updateTimerState();
        }
    } else if (!m_state.hasActiveProject()) {
        // Text 18 is shown instead of running any of the four project actions.
        MessageBox::error(this, m_state.text(18));
    } else if (b == Btn_Prm_Gen) {
        if (FParGen)
            FParGen->exec();
    } else if (b == Btn_Set_Access) {
        if (FDNetS_ModBusS_Set_Access)
            FDNetS_ModBusS_Set_Access->exec();
    } else if (b == Btn_CreateBin) {
        // Btn_CreateBin passes 1 and Btn_CreateBinSer passes 0; the value only reaches
        // FBoot->Form_Type.
        Update_Device(1);
    } else if (b == Btn_CreateBinSer) {
        Update_Device(0);
    }
}

void TFVodedoruzFirmWare::Create_New_Project()
{
    // The dialog activates the configuration itself.
    if (FNew_Project && FNew_Project->exec() == QDialog::Accepted)
        showActiveConfiguration();
}

void TFVodedoruzFirmWare::Open_Project()
{
    if (!FOpenConf || FOpenConf->exec() != QDialog::Accepted)
        return;
    // An empty name (OK on an empty list) leaves no configuration active.
    m_state.activateProject(FOpenConf->Name_Conf);
    showActiveConfiguration();
    Set_Files();
}

void TFVodedoruzFirmWare::Update_Device(int Type_Update)
{
    // Made on the first update and reused for every later one.
    if (!m_image)
        m_image = std::make_unique<ConfigImage>();
    const CompileResult compiled = m_image->Compile_Images(m_state.File_ParGen, m_state.File_Access);
    // A failed compile returns before the bank files are saved, so nothing is written.
    if (!compiled) {
        MessageBox::error(this, compiled.error);
        return;
    }
    // A bank file left stale must not reach the device.
    const SaveResult saved = m_image->Save_Bank_Files(m_state.Path_Project);
    if (!saved) {
        MessageBox::error(this, saved.error);
        return;
    }
    if (FBoot) {
        // Form_Type must be set before exec, so the dialog opens in the chosen mode.
        FBoot->Form_Type = Type_Update;
        FBoot->exec();
    }
}

bool TFVodedoruzFirmWare::Save_Setting()
{
    // Writes to the file settingsFile() names; the boolean lets callers tell whether the write
    // succeeded.
    const SaveResult r = writeSettings(m_state, m_state.settingsFile());
    if (!r.ok)
        MessageBox::error(this, r.error);
    return r.ok;
}

RunResult TFVodedoruzFirmWare::Start_Program(const QString &NomeSW, const QString &Parameter, bool tipo,
                                             const RunOptions &options)
{
    // No show command to hand over here: the program opens its own windows.
    Q_UNUSED(tipo);
    // tipo is accepted for the callers' sake but has no effect.
    return runProgramAndWait(NomeSW, Parameter, options);
}

void TFVodedoruzFirmWare::Change_Language()
{
    // The main window first, then each dialog that exists; null pointers are skipped.
    Set_Lang();
    // The update dialog reloads its texts at every showing; the about box has none.
    if (FNew_Project)
        FNew_Project->Set_Lang();
    if (FOpenConf)
        FOpenConf->Set_Lang();
    if (FSoftOptions)
        FSoftOptions->Set_Lang();
    if (FParGen)
        FParGen->Set_Lang();
    if (FDNetS_ModBusS_Set_Access)
        FDNetS_ModBusS_Set_Access->Set_Lang();
}

void TFVodedoruzFirmWare::Timer_UpdateTimer()
{
    // Stopped first so no second check starts while this one waits for its answer.
    Timer_Update->stop();
    if (!FSoftOptions)
        return;
    // The answer comes later; the windows keep working meanwhile.
    FSoftOptions->Check_Version(this, [this](bool newer) {
        if (newer) {
            LL_Update->setText(linkAnchor(downloadPageUrl(), m_state.text(19)));
            LL_Update->show();
        } else {
            LL_Update->hide();
        }
        // 7200000 ms: after each answer, the next check comes two hours later.
        Timer_Update->setInterval(7200000);
        // The options may have switched the check off while it ran.
        if (m_state.Enable_Internet && m_state.Enable_Update)
            Timer_Update->start();
    });
}

void TFVodedoruzFirmWare::updateTimerState()
{
    // Switching on a running timer keeps its countdown: confirming the
    // options does not put the next check off.
    if (m_state.Enable_Internet && m_state.Enable_Update) {
        // Example: confirming the options 40 s into a 60 s countdown leaves 20 s to go rather than
        // restarting it.
        if (!Timer_Update->isActive())
            Timer_Update->start();
    } else {
        Timer_Update->stop();
    }
}

void TFVodedoruzFirmWare::L_ZorvikClick()
{
    QDesktopServices::openUrl(QUrl(homePageUrl()));
}

void TFVodedoruzFirmWare::closeEvent(QCloseEvent *e)
{
    // FormClose: the program closes even when the settings cannot be written.
    Save_Setting();
    // Accepted whatever Save_Setting returned; a failed write shows its error box but does not
    // keep the window open.
    e->accept();
}

} // namespace ru
