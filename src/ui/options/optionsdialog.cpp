/*
 * The options dialog, with three tabs: the languages, shown as pages of picture-and-name slots,
 * the internet and update options, and two editing settings. Each show the program makes runs
 * load(), which copies the stored settings into the controls and lists the language files from
 * page 1. Picking a language asks first, then loads its table at once through AppState; OK copies
 * languageInUse and the boxes back into the settings and accepts. shownPage, languageFiles and
 * languageInUse are shared by the paging, focus and pick methods, which all count indexes as
 * SlotsPerPage times (shownPage - 1) plus the slot. The update check object is asked for through
 * the callback at each click.
 */
#include "ui/options/optionsdialog.h"

#include "core/app/appstate.h"
#include "core/app/maker.h"
#include "core/io/readfile.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "core/options/languages.h"
#include "device/versioncheck.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>

namespace ru {

namespace {

// The width always runs to x 470, so an indented box is narrower: x 36 gives 434.
QCheckBox *makeCheckBox(QWidget *parent, const char *name, int x, int y)
{
    auto *cb = new QCheckBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setGeometry(x, y, 470 - x, 20);
    return cb;
}

// The picture size goes to PictureButton; the paging buttons pass Glyph::None and 0.
PictureButton *makeButton(QWidget *parent, const char *name, Glyph glyph, int picture, const QRect &geometry)
{
    auto *b = new PictureButton(glyph, picture, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

} // namespace

OptionsDialog::OptionsDialog(AppState &state, std::function<VersionCheck *()> versionCheck, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
    , m_versionCheck(std::move(versionCheck))
{
    setObjectName(QStringLiteral("FSoftOptions"));
    setModal(true);
    applyWindowLook(this, verdanaPt(8));

    // The panel's two labels are kept as fields so this dialog sets their texts.
    P_Title = new TitlePanel(this, 69);
    P_Title->setGeometry(0, 0, 509, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    PC_Options->setGeometry(8, 69, 493, 260);

    // Language page: six slots, three down each column, paging below.
    TS_Language = new QWidget;
    TS_Language->setObjectName(QStringLiteral("TS_Language"));
    L_Sel_Lang = newPlainLabel(TS_Language, QStringLiteral("L_Sel_Lang"));
    L_Sel_Lang->move(12, 10);
    for (int k = 0; k < SlotsPerPage; ++k) {
        // Slots 0 to 2 go down the left column, the rest down the right, each row 58 pixels lower:
        // y is 34, 92 or 150.
        const int x = k < 3 ? 12 : 248;
        const int y = 34 + (k % 3) * 58;
        QLabel *image = newPlainLabel(TS_Language, QStringLiteral("I_L%1").arg(k + 1));
        image->setGeometry(x, y, 48, 48);
        image->setAlignment(Qt::AlignCenter);
        QLabel *name = newPlainLabel(TS_Language, QStringLiteral("L_L%1").arg(k + 1));
        name->setGeometry(x + 56, y + 14, 170, 20);
        // The keyboard reaches the languages: Tab to a name, arrows between
        // them (across pages), Enter or Space picks.
        name->setFocusPolicy(Qt::StrongFocus);
        // Picture and name both pick the language on a click, so both are filtered.
        for (QLabel *l : {image, name}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        I_L[k] = image;
        L_L[k] = name;
    }
    Btn_Prev = makeButton(TS_Language, "Btn_Prev", Glyph::None, 0, QRect(12, 204, 100, 24));
    Btn_Next = makeButton(TS_Language, "Btn_Next", Glyph::None, 0, QRect(375, 204, 100, 24));
    L_Page_Lang = newPlainLabel(TS_Language, QStringLiteral("L_Page_Lang"));
    L_Page_Lang->setGeometry(120, 206, 247, 20);
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    // Tab runs through the names in slot order, then to the paging buttons.
    for (int k = 0; k + 1 < SlotsPerPage; ++k)
        setTabOrder(L_L[k], L_L[k + 1]);
    setTabOrder(L_L[SlotsPerPage - 1], Btn_Prev);
    setTabOrder(Btn_Prev, Btn_Next);
    connect(Btn_Prev, &QAbstractButton::clicked, this, &OptionsDialog::previousPage);
    connect(Btn_Next, &QAbstractButton::clicked, this, &OptionsDialog::nextPage);

    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
    CB_En_Con = makeCheckBox(TS_Con_Options, "CB_En_Con", 12, 14);
    CB_Update = makeCheckBox(TS_Con_Options, "CB_Update", 36, 42);
    Btn_Check_Update = makeButton(TS_Con_Options, "Btn_Check_Update", Glyph::Refresh, 20, QRect(36, 72, 230, 30));
    // A link when a newer version exists (target ours, text escaped by
    // linkAnchor()), plain text otherwise.
    LL_Check_Update = newPlainLabel(TS_Con_Options, QStringLiteral("LL_Check_Update"));
    LL_Check_Update->setGeometry(36, 112, 430, 20);
    LL_Check_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Links are not opened by the label itself; linkActivated is handled below.
    LL_Check_Update->setOpenExternalLinks(false);
    LL_Check_Update->hide();
    connect(Btn_Check_Update, &QAbstractButton::clicked, this, &OptionsDialog::checkForUpdate);
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });

    TS_Soft_Settings = new QWidget;
    TS_Soft_Settings->setObjectName(QStringLiteral("TS_Soft_Settings"));
    CB_Soft_Set_Jump_Table = makeCheckBox(TS_Soft_Settings, "CB_Soft_Set_Jump_Table", 12, 14);
    CB_DoubleClick_Auto_Size = makeCheckBox(TS_Soft_Settings, "CB_DoubleClick_Auto_Size", 12, 42);

    // Tabs start without captions; retranslate() sets them, looking each page up by indexOf.
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());

    // Any toggle recomputes which of the update controls are enabled.
    for (QCheckBox *cb : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(cb, &QCheckBox::toggled, this, &OptionsDialog::updateCheckBoxes);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setGeometry(0, 333, 509, 40);
    Btn_OK = makeButton(P_Button, "Btn_OK", Glyph::Ok, 20, QRect(8, 6, 110, 28));
    Btn_Cancel = makeButton(P_Button, "Btn_Cancel", Glyph::Cancel, 20, QRect(126, 6, 110, 28));
    connect(Btn_OK, &QAbstractButton::clicked, this, &OptionsDialog::submit);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    // The product code does not depend on the language, so it is set once here.
    setFittedText(L_SW_Code, m_state.productCode);
    setFixedClientSize(this, 509, 373);
    retranslate();
    connect(&m_state, &AppState::languageChanged, this, &OptionsDialog::retranslate);
}

void OptionsDialog::retranslate()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(Text::OptionsTitle));
    setFittedText(L_SW_Desc, s.text(Text::OptionsDescription));
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), literalMnemonicText(s.text(Text::LanguagePage)));
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), literalMnemonicText(s.text(Text::ConnectionPage)));
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), literalMnemonicText(s.text(Text::SettingsPage)));
    // languageInUse is empty until the first load(), so only the label text shows then.
    setFittedText(L_Sel_Lang, s.text(Text::SelectedLanguage) + languageInUse);
    // The page display writes the real numbers.
    L_Page_Lang->setText(s.text(Text::PageWord) + QLatin1Char('1') + s.text(Text::PageOf) + QLatin1Char('1'));
    Btn_Prev->setText(s.text(Text::PreviousPage));
    Btn_Next->setText(s.text(Text::NextPage));
    CB_En_Con->setText(literalMnemonicText(s.text(Text::EnableInternet)));
    CB_Update->setText(literalMnemonicText(s.text(Text::CheckUpdateAtStart)));
    Btn_Check_Update->setText(s.text(Text::CheckUpdateNow));
    Btn_OK->setText(s.text(Text::OptionsOk));
    Btn_Cancel->setText(s.text(Text::OptionsCancel));
    CB_Soft_Set_Jump_Table->setText(literalMnemonicText(s.text(Text::EnterJumpsFields)));
    CB_DoubleClick_Auto_Size->setText(literalMnemonicText(s.text(Text::DoubleClickAutoSize)));
}

void OptionsDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        load();
}

void OptionsDialog::load()
{
    centreOnScreen(this);
    // Set before listLanguages(), since showLanguagePage() puts this name in the label and bolds
    // it.
    languageInUse = m_state.settings.languageName;
    listLanguages();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(m_state.settings.internetEnabled);
    CB_Update->setChecked(m_state.settings.updateCheckEnabled);
    CB_Soft_Set_Jump_Table->setChecked(m_state.settings.enterJumpsFields);
    CB_DoubleClick_Auto_Size->setChecked(m_state.settings.doubleClickAutoSize);
    // Called by hand: setChecked() with an unchanged value emits no toggled.
    updateCheckBoxes();
}

void OptionsDialog::listLanguages()
{
    // The list is read again at each show, and paging starts over at page 1.
    languageFiles = ru::listLanguages(m_state.languageDir, m_state.sharedLanguageDir);
    shownPage = 1;
    showLanguagePage(shownPage);
}

int OptionsDialog::pageCount() const
{
    // Whole pages rounded up: 7 files with 6 slots give (7 + 5) / 6 = 2 pages.
    return int((languageFiles.size() + SlotsPerPage - 1) / SlotsPerPage);
}

void OptionsDialog::showLanguagePage(int page)
{
    const AppState &s = m_state;
    const int pages = pageCount();
    setFittedText(L_Sel_Lang, s.text(Text::SelectedLanguage) + languageInUse);
    L_Page_Lang->setText(s.text(Text::PageWord) + QString::number(page) + s.text(Text::PageOf) + QString::number(pages));
    // With one page both paging buttons are hidden.
    Btn_Prev->setVisible(page != 1);
    Btn_Next->setVisible(page != pages);
    const int first = SlotsPerPage * (page - 1);
    // Slots past the end of the list are hidden: 7 files on page 2 give first 6 and n 1, so only
    // slot 0 shows.
    const int n = qMin<int>(SlotsPerPage, int(languageFiles.size()) - first);
    for (int k = 0; k < SlotsPerPage; ++k) {
        const bool shown = k < n;
        L_L[k]->setVisible(shown);
        if (!shown) {
            I_L[k]->hide();
            continue;
        }
        const QString name = languageNameOf(languageFiles.at(first + k));
        L_L[k]->setText(name);
        // The language in force stands out.
        QFont font = L_L[k]->font();
        // Compared without regard to case.
        font.setBold(name.compare(languageInUse, Qt::CaseInsensitive) == 0);
        L_L[k]->setFont(font);
        showSlotFlag(k, name);
    }
}

// Sets slot k's picture: the first of the two files that is found, read and decoded as an image.
void OptionsDialog::showSlotFlag(int k, const QString &name)
{
    // The language's own flag, else the default one; a picture that cannot
    // be read counts as missing.
    for (const QString &file : {name + QStringLiteral(".bmp"), QStringLiteral("DefaultFlag.bmp")}) {
        // The user's picture first, else the installed one. Read through the
        // bounded reader: a pipe or a device in its place is skipped like a
        // missing picture instead of blocking the dialog.
        const QString path = findLanguageSideFile(m_state.languageDir, m_state.sharedLanguageDir, file);
        if (path.isEmpty())
            continue;
        const Result<QByteArray> bytes = readRegularFile(path);
        if (!bytes)
            continue;
        QPixmap picture;
        if (picture.loadFromData(*bytes)) {
            // Flags keep their proportions inside the square.
            const QSize box = I_L[k]->size();
            // Scales only when the picture is not already at its fitted size: a 48 by 32 flag in a
            // 48-pixel square stays, a 24 by 16 one is enlarged to 48 by 32.
            if (picture.size() != picture.size().scaled(box, Qt::KeepAspectRatio))
                picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            I_L[k]->setPixmap(picture);
            I_L[k]->show();
            return;
        }
    }
    // Nothing usable: the slot is cleared, so a flag shown on an earlier page is not left behind.
    I_L[k]->clear();
    I_L[k]->hide();
}

void OptionsDialog::nextPage()
{
    // At the last page it stays put; the page is redrawn either way.
    if (pageCount() >= shownPage + 1)
        ++shownPage;
    showLanguagePage(shownPage);
}

void OptionsDialog::previousPage()
{
    if (shownPage - 1 >= 1)
        --shownPage;
    showLanguagePage(shownPage);
}

bool OptionsDialog::eventFilter(QObject *o, QEvent *e)
{
    // Only the name labels take keys and focus; a picture falls through to the mouse test below.
    const auto slot = std::find(L_L.begin(), L_L.end(), o);
    if (slot != L_L.end()) {
        const int k = int(slot - L_L.begin());
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            // A box frame marks the name that has the keyboard focus.
            L_L[k]->setFrameShape(e->type() == QEvent::FocusIn ? QFrame::Box : QFrame::NoFrame);
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                // pickLanguage() counts slots from 1.
                pickLanguage(k + 1);
                return true;
            }
            // Down and Right go forward one language, Up and Left back one; other keys go on to
            // the label.
            const int step = (key == Qt::Key_Down || key == Qt::Key_Right) ? 1
                             : (key == Qt::Key_Up || key == Qt::Key_Left)  ? -1
                                                                           : 0;
            if (step != 0) {
                moveLanguageFocus(k, step);
                return true;
            }
        }
    }
    // A left-button release on a picture or a name of any slot picks that slot's language.
    if (e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        for (int k = 0; k < SlotsPerPage; ++k) {
            if (o == I_L[k] || o == L_L[k]) {
                pickLanguage(k + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void OptionsDialog::moveLanguageFocus(int k, int step)
{
    // The move counts across the whole list: page 2, slot 0, one step back gives 6 + 0 - 1 = 5,
    // slot 5 of page 1.
    const int index = SlotsPerPage * (shownPage - 1) + k + step;
    // At the first or last language the focus stays where it is.
    if (index < 0 || index >= languageFiles.size())
        return;
    const int page = index / SlotsPerPage + 1;
    if (page != shownPage) {
        shownPage = page;
        showLanguagePage(shownPage);
    }
    // The page is redrawn before the focus moves, so the label focused shows its new name.
    L_L[index % SlotsPerPage]->setFocus(Qt::TabFocusReason);
}

void OptionsDialog::pickLanguage(int k)
{
    // Page 1, slot 1 gives index 0; a slot beyond the list does nothing.
    const int index = SlotsPerPage * (shownPage - 1) + k - 1;
    if (k < 1 || k > SlotsPerPage || index < 0 || index >= languageFiles.size())
        return;
    const QString name = languageNameOf(languageFiles.at(index));
    const AppState &s = m_state;
    // The question text gets the current language as %1 and the new one as %2; No leaves
    // everything as it was.
    if (!MessageBox::confirm(this, s.text(Text::ChangeLanguageQuestion).arg(languageInUse, name)))
        return;
    languageInUse = name;
    // The table follows the pick at once; the saved setting only on OK.
    // Every window, this one included, follows through languageChanged.
    m_state.loadLanguage(name);
    // Redraws the page so the bold and the label show the new language.
    showLanguagePage(shownPage);
}

void OptionsDialog::updateCheckBoxes()
{
    // A disabled CB_Update keeps its tick: OK stores it all the same.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    // Checking now needs both boxes ticked.
    Btn_Check_Update->setEnabled(CB_En_Con->isChecked() && CB_Update->isChecked());
}

void OptionsDialog::submit()
{
    // Only here do the choices reach the settings; Cancel leaves them as they were.
    m_state.settings.languageName = languageInUse;
    m_state.settings.internetEnabled = CB_En_Con->isChecked();
    m_state.settings.updateCheckEnabled = CB_Update->isChecked();
    m_state.settings.enterJumpsFields = CB_Soft_Set_Jump_Table->isChecked();
    m_state.settings.doubleClickAutoSize = CB_DoubleClick_Auto_Size->isChecked();
    // The main window switches Timer_Update and writes the settings file.
    accept();
}

void OptionsDialog::checkForUpdate()
{
    // One manual check at a time; further clicks wait for its answer.
    if (m_manualCheckRunning)
        return;
    // The object is asked for at each click and may be null.
    VersionCheck *check = m_versionCheck();
    if (!check)
        return; // the main window has said why
    m_manualCheckRunning = true;
    // The flag is cleared only when the answer comes back.
    check->check(this, [this](bool newer) {
        m_manualCheckRunning = false;
        if (newer) {
            // The format is set on each answer, so the no-update text is never read as markup
            // after a link was shown.
            LL_Check_Update->setTextFormat(Qt::RichText);
            LL_Check_Update->setText(linkAnchor(downloadPageUrl(), m_state.text(Text::OptionsNewVersionLink)));
        } else {
            LL_Check_Update->setTextFormat(Qt::PlainText);
            LL_Check_Update->setText(m_state.text(Text::NoUpdateAvailable));
        }
        LL_Check_Update->show();
    });
}

} // namespace ru
