/*
 * Lists the configuration folders below the projects directory and keeps in Name_Conf the name the
 * caller reads once the dialog closes. A non-spontaneous show runs FormShow, which reads the
 * folders into Configurations, fills the list with the bare names as shown text and preselects the
 * active configuration. m_filling keeps the row-change handler from touching Name_Conf during that
 * fill; after it, each change of row goes to ListBox1Click.
 */
#include "configs/tfopenconf.h"

#include "app/appstate.h"
#include "configs/configs.h"
#include "kit/look.h"
#include "kit/plaintext.h"

#include <QListWidget>
#include <QShowEvent>

namespace ru {

TFOpenConf::TFOpenConf(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("FOpenConf"));
    setModal(true);
    applyWindowLook(this, verdana(11));

    P_Title = new TitlePanel(this, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    Label1 = newPlainLabel(this, QStringLiteral("Label1"));
    Label1->move(16, 70);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSortingEnabled(false);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            ListBox1Click();
    });

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    Btn_OK = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_OK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    setFittedText(L_SW_Code, m_state.Code_SW);
    resize(377, 351);
    placeControls();
    Set_Lang();
}

// At the initial 377 × 351 the list spans y 94 to 305 and the OK/Cancel panel starts at 311.
// Cancel sits 16 px from the right and OK 8 px to its left, both 110 px wide.
void TFOpenConf::placeControls()
{
    const int w = width(), h = height();
    P_Title->setGeometry(0, 0, w, 69);
    ListBox1->setGeometry(16, 94, qMax(0, w - 16 - 16), qMax(0, h - 46 - 94));
    P_Button->setGeometry(0, h - 40, w, 40);
    Btn_Cancel->setGeometry(w - 16 - 110, 6, 110, 28);
    Btn_OK->setGeometry(Btn_Cancel->x() - 8 - 110, 6, 110, 28);
}

void TFOpenConf::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeControls();
}

void TFOpenConf::Set_Lang()
{
    setLiteralWindowTitle(this, m_state.text(200));
    setFittedText(L_SW_Desc, m_state.text(201));
    setFittedText(Label1, m_state.text(202));
    Btn_OK->setText(m_state.text(203));
    Btn_Cancel->setText(m_state.text(204));
    ListBox1->setToolTip(m_state.text(205));
    Btn_OK->setToolTip(m_state.text(206));
    Btn_Cancel->setToolTip(m_state.text(207));
}

void TFOpenConf::Load_Existing_Configuration()
{
    Configurations = listConfigurations(m_state.Path_Projects);
}

// Matches against the shown text, which here is the bare folder name.
int TFOpenConf::Search_Open_Conf(const QString &name) const
{
    QStringList entries;
    for (int i = 0; i < ListBox1->count(); ++i)
        entries << ListBox1->item(i)->text();
    return searchConfiguration(entries, name);
}

void TFOpenConf::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show the program requests reloads; a spontaneous one keeps the list and the choice.
    if (!e->spontaneous())
        FormShow();
}

void TFOpenConf::FormShow()
{
    centreOnScreen(this);
    Load_Existing_Configuration();
    m_filling = true;
    ListBox1->clear();
    ListBox1->addItems(Configurations);
    const int found = Search_Open_Conf(configurationNameOf(m_state.Path_Project, m_state.Path_Projects));
    // Falls back to the first row when the active configuration is not listed. An empty list
    // selects nothing and leaves Name_Conf from an earlier showing.
    const int row = found >= 0 ? found : (ListBox1->count() > 0 ? 0 : -1);
    if (row >= 0) {
        ListBox1->setCurrentRow(row);
        Name_Conf = ListBox1->item(row)->text();
    }
    m_filling = false;
}

void TFOpenConf::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    // Row -1, as while the list is cleared, keeps the last name.
    if (row >= 0)
        Name_Conf = ListBox1->item(row)->text();
}

} // namespace ru
