#include "ui/configs/openconfigurationdialog.h"

#include "core/app/appstate.h"
#include "core/configs/configs.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintext.h"

#include <QFileInfo>
#include <QListWidget>
#include <QShowEvent>

namespace ru {

OpenConfigurationDialog::OpenConfigurationDialog(AppState &state, QWidget *parent)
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
            takeCurrentName();
    });

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    Btn_OK = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_OK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    setFittedText(L_SW_Code, m_state.productCode);
    resize(377, 351);
    placeControls();
    retranslate();
    connect(&m_state, &AppState::languageChanged, this, &OpenConfigurationDialog::retranslate);
}

void OpenConfigurationDialog::placeControls()
{
    const int w = width(), h = height();
    P_Title->setGeometry(0, 0, w, 69);
    ListBox1->setGeometry(16, 94, qMax(0, w - 16 - 16), qMax(0, h - 46 - 94));
    P_Button->setGeometry(0, h - 40, w, 40);
    Btn_Cancel->setGeometry(w - 16 - 110, 6, 110, 28);
    Btn_OK->setGeometry(Btn_Cancel->x() - 8 - 110, 6, 110, 28);
}

void OpenConfigurationDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeControls();
}

void OpenConfigurationDialog::retranslate()
{
    setLiteralWindowTitle(this, m_state.text(Text::OpenConfigurationTitle));
    setFittedText(L_SW_Desc, m_state.text(Text::OpenConfigurationDescription));
    setFittedText(Label1, m_state.text(Text::ConfigurationList));
    Btn_OK->setText(m_state.text(Text::OpenConfigurationOk));
    Btn_Cancel->setText(m_state.text(Text::OpenConfigurationCancel));
    ListBox1->setToolTip(m_state.text(Text::ConfigurationListHint));
    Btn_OK->setToolTip(m_state.text(Text::OpenConfigurationOkHint));
    Btn_Cancel->setToolTip(m_state.text(Text::OpenConfigurationCancelHint));
}

void OpenConfigurationDialog::loadConfigurations()
{
    configurations = listConfigurations(m_state.projectsDir);
}

int OpenConfigurationDialog::findConfiguration(const QString &name) const
{
    QStringList entries;
    for (int i = 0; i < ListBox1->count(); ++i)
        entries << ListBox1->item(i)->data(Qt::UserRole).toString();
    return searchConfiguration(entries, name);
}

void OpenConfigurationDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        load();
}

void OpenConfigurationDialog::load()
{
    centreOnScreen(this);
    loadConfigurations();
    m_filling = true;
    ListBox1->clear();
    for (const QString &name : configurations) {
        // A folder that is a link (restored from an archive) says so; the
        // item keeps the name itself.
        auto *item = new QListWidgetItem(name, ListBox1);
        item->setData(Qt::UserRole, name);
        if (QFileInfo(joinPath(m_state.projectsDir, name)).isSymLink())
            item->setText(name + m_state.text(Text::FolderIsLinkMark));
    }
    // Named, not offered: no text reaches a folder whose name is not UTF-8.
    for (const QString &name : configurationNamesNotUtf8(m_state.projectsDir))
        (new QListWidgetItem(m_state.text(Text::NameNotUtf8).arg(name), ListBox1))->setFlags(Qt::NoItemFlags);
    const QString active = configurationNameOf(m_state.projectDir, m_state.projectsDir);
    const int found = active.isEmpty() ? -1 : findConfiguration(active);
    const int row = found >= 0 ? found : (configurations.isEmpty() ? -1 : 0);
    if (row >= 0) {
        ListBox1->setCurrentRow(row);
        m_selectedName = ListBox1->item(row)->data(Qt::UserRole).toString();
    }
    m_filling = false;
}

void OpenConfigurationDialog::takeCurrentName()
{
    const int row = ListBox1->currentRow();
    if (row >= 0)
        m_selectedName = ListBox1->item(row)->data(Qt::UserRole).toString();
}

} // namespace ru
