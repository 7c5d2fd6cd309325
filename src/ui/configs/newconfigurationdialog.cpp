/*
 * Asks for a new configuration's name, creates its folder below projectsDir and makes it the
 * active configuration. submit does the work: on success it activates the name and accepts; on
 * failure it shows an error box and stays open for another try. Each programmatic showing runs
 * load, which recentres the dialog and clears the name. The texts follow AppState::languageChanged
 * through retranslate.
 */
#include "ui/configs/newconfigurationdialog.h"

#include "core/app/appstate.h"
#include "core/configuration/manage.h"
#include "core/configuration/list.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QLineEdit>
#include <QShowEvent>

namespace ru {

NewConfigurationDialog::NewConfigurationDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
{
    setObjectName(QStringLiteral("FNew_Project"));
    setModal(true);
    applyWindowLook(this, verdana(11));

    P_Title = new TitlePanel(this, 69);
    P_Title->setGeometry(0, 0, 331, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    Label1 = newPlainLabel(this, QStringLiteral("Label1"));
    Label1->move(16, 70);

    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 94, 297, 21);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setGeometry(0, 122, 331, 40);
    Btn_OK = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(85, 6, 110, 28);
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(203, 6, 110, 28);
    connect(Btn_OK, &QAbstractButton::clicked, this, &NewConfigurationDialog::submit);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Enter in the edit box is the OK button, error boxes included.
    setDefaultButton(this, Btn_OK);

    setFittedText(L_SW_Code, m_state.productCode);
    setFixedClientSize(this, 331, 162);
    retranslate();
    // Keeps the texts current after a language change, even while the dialog is hidden.
    connect(&m_state, &AppState::languageChanged, this, &NewConfigurationDialog::retranslate);
}

void NewConfigurationDialog::retranslate()
{
    setLiteralWindowTitle(this, m_state.text(Text::NewConfigurationTitle));
    setFittedText(L_SW_Desc, m_state.text(Text::NewConfigurationDescription));
    setFittedText(Label1, m_state.text(Text::NewConfigurationName));
    Btn_OK->setText(m_state.text(Text::NewConfigurationOk));
    Btn_Cancel->setText(m_state.text(Text::NewConfigurationCancel));
    E_New_Proj->setToolTip(m_state.text(Text::NewConfigurationNameHint));
    Btn_OK->setToolTip(m_state.text(Text::NewConfigurationOkHint));
    Btn_Cancel->setToolTip(m_state.text(Text::NewConfigurationCancelHint));
}

void NewConfigurationDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only shows the program asks for; a spontaneous show from the window system keeps what was
    // typed.
    if (!e->spontaneous())
        load();
}

void NewConfigurationDialog::load()
{
    centreOnScreen(this);
    // Each opening starts from an empty name rather than the last one.
    E_New_Proj->clear();
    // Focus is set only when the box can take it.
    if (E_New_Proj->isEnabled() && E_New_Proj->isVisible())
        E_New_Proj->setFocus(Qt::OtherFocusReason);
}

void NewConfigurationDialog::submit()
{
    // Taken exactly as typed: blanks are part of the name.
    const QString name = E_New_Proj->text();
    // The folder is created under projectsDir before anything is activated, so a failure leaves
    // the active configuration unchanged.
    const NewConfiguration r = createConfiguration(m_state.projectsDir, name);
    if (!r.ok()) {
        // The table's text, and for a refusal of the file system its reason.
        QString text = m_state.text(r.message);
        // And why, in the user's words rather than the file system's.
        if (const NameVerdict why = checkConfigurationName(m_state.projectsDir, name); why.reason)
            text += QLatin1Char('\n') + m_state.text(why.reason) + why.argument;
        else if (r.fault)
            text += QLatin1Char('\n') + m_state.text(*r.fault);
        MessageBox::error(this, text);
        return;
    }
    // Activation happens here, before accept, so the caller only has to refresh its labels once
    // exec returns Accepted.
    m_state.activateProject(name);
    accept();
}

} // namespace ru
