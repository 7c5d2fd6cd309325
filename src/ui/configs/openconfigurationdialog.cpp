/*
 * Lists the configuration folders below the projects directory, each with its last change, and
 * keeps in m_selectedName the name the caller reads once the dialog closes. A non-spontaneous show
 * runs load, which reads the folders into configurations and passes them to fillList with the
 * active configuration preselected. fillList rebuilds every row and sets the selection itself,
 * while m_filling keeps the row-change handler from taking a name. Each configuration row stores
 * its bare folder name under Qt::UserRole, so the shown text can carry a link mark without
 * affecting lookups. Duplicate, Rename and Delete act on the current row, show any refusal in an
 * error box, and on success reload and refill the list.
 */
#include "ui/configs/openconfigurationdialog.h"

#include "core/lang/localeformat.h"
#include "core/app/appstate.h"
#include "core/configuration/manage.h"
#include "core/configuration/list.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

namespace ru {

namespace {

// Qt::UserRole already holds the bare name, so this role is the next one. fillList stores the
// formatted last change here and the delegate draws it.
constexpr int kLastChangeRole = Qt::UserRole + 1;

// The name on the left as the list shows it, the last change on the right
// in grey; a name too long for both is elided, never cut.
class LastChangeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The date's width plus a 12 px gap is taken from the name's room, and the name is elided 8 px
    // short of that. Example: a 90 px date in a 300 px row leaves a 198 px name rectangle, and the
    // name is elided to 190 px. The base paint then draws the background, selection and elided
    // name across the whole row, and the date is drawn on top, 4 px from the right edge.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString when = index.data(kLastChangeRole).toString();
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const int dateWidth = when.isEmpty() ? 0 : o.fontMetrics.horizontalAdvance(when) + 12;
        const QRect nameRect = o.rect.adjusted(0, 0, -dateWidth, 0);
        o.text = o.fontMetrics.elidedText(o.text, Qt::ElideRight, qMax(0, nameRect.width() - 8));
        QStyledItemDelegate::paint(p, o, index);
        if (when.isEmpty())
            return;
        // save and restore keep this pen change from reaching whatever the painter draws next.
        p->save();
        p->setPen(o.state & QStyle::State_Selected ? o.palette.color(QPalette::HighlightedText) : kTitleGrey);
        p->drawText(o.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, when);
        p->restore();
    }
};

} // namespace

// Builds every child; placeControls sets their geometry later. The list is not filled here:
// retranslate refills only when configurations is non-empty, and it starts empty, so the first
// fill comes from showEvent.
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
    ListBox1->setItemDelegate(new LastChangeDelegate(ListBox1));
    // Only a row change made by the user takes the name; during fillList m_filling is set, and
    // fillList sets the row and the name itself. updateButtons runs in both cases, so the three
    // management buttons follow whether a row is current.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            takeCurrentName();
        updateButtons();
    });
    // A double-click opens the entry, as Enter does through OK.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Reads the same Qt::UserRole as takeCurrentName, so a linked folder is returned without
        // its mark.
        m_selectedName = item->data(Qt::UserRole).toString();
        accept();
    });
    // The notice is a child of the viewport, so it sits inside the list's frame. fillList shows it
    // only when the list has no rows at all, and rows for non-UTF-8 names count.
    L_Empty = newPlainLabel(ListBox1->viewport(), QStringLiteral("L_Empty"));
    L_Empty->setWordWrap(true);
    L_Empty->setAlignment(Qt::AlignCenter);
    QPalette grey = L_Empty->palette();
    grey.setColor(QPalette::WindowText, kTitleGrey);
    L_Empty->setPalette(grey);

    Btn_Duplicate = new PictureButton(Glyph::CopyRow, 20, this);
    Btn_Duplicate->setObjectName(QStringLiteral("Btn_Duplicate"));
    Btn_Rename = new PictureButton(Glyph::OpenConfig, 20, this);
    Btn_Rename->setObjectName(QStringLiteral("Btn_Rename"));
    Btn_Delete = new PictureButton(Glyph::DeleteRow, 20, this);
    Btn_Delete->setObjectName(QStringLiteral("Btn_Delete"));
    connect(Btn_Duplicate, &QAbstractButton::clicked, this,
            [this] { askNameAndRun(Text::ConfigurationDuplicateTitle, &OpenConfigurationDialog::duplicateSelected); });
    connect(Btn_Rename, &QAbstractButton::clicked, this,
            [this] { askNameAndRun(Text::ConfigurationRenameTitle, &OpenConfigurationDialog::renameSelected); });
    connect(Btn_Delete, &QAbstractButton::clicked, this, &OpenConfigurationDialog::deleteSelected);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    Btn_OK = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_OK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Marks OK as the button that an otherwise unhandled Enter clicks, unless a focused picture
    // button takes the key first.
    setDefaultButton(this, Btn_OK);
    // Reading order: the list, what to do with its entry, then OK and Cancel.
    setTabOrder(ListBox1, Btn_Duplicate);
    setTabOrder(Btn_Duplicate, Btn_Rename);
    setTabOrder(Btn_Rename, Btn_Delete);
    setTabOrder(Btn_Delete, Btn_OK);
    setTabOrder(Btn_OK, Btn_Cancel);

    setFittedText(L_SW_Code, m_state.productCode);
    // The row of the three management buttons sits between the list, which
    // keeps its height, and the OK and Cancel panel.
    resize(377, 351 + kManageRowHeight);
    placeControls();
    // Sets every caption and lays out again, because the management buttons' widths come from
    // their captions' size hints. The connection below makes each later language change repeat
    // this.
    retranslate();
    connect(&m_state, &AppState::languageChanged, this, &OpenConfigurationDialog::retranslate);
}

// At the initial 377 × 385 the list spans y 94 to 305, the management row 314 to 342, and the
// OK/Cancel panel starts at 345. Cancel sits 16 px from the right and OK 8 px to its left, both
// 110 px wide.
void OpenConfigurationDialog::placeControls()
{
    const int w = width(), h = height();
    P_Title->setGeometry(0, 0, w, 69);
    ListBox1->setGeometry(16, 94, qMax(0, w - 16 - 16), qMax(0, h - 46 - kManageRowHeight - 94));
    // The viewport takes its size only when the list is laid out; its room
    // is the list's inside already.
    L_Empty->setGeometry(QRect(QPoint(0, 0), ListBox1->contentsRect().size()).adjusted(12, 12, -12, -12));
    const int rowTop = h - 40 - kManageRowHeight + 3;
    // The three share the row by what their captions need, so a long word
    // ("Umbenennen...") takes room from a short one ("Löschen...").
    const QList<PictureButton *> manage{Btn_Duplicate, Btn_Rename, Btn_Delete};
    // Room left for the three buttons after two 16 px margins and two 8 px gaps, clamped at zero
    // for a very narrow window.
    const int row = qMax(0, w - 16 - 16 - 2 * 8);
    QList<int> widths;
    int needed = 0;
    for (PictureButton *b : manage) {
        widths << b->sizeHint().width();
        needed += widths.constLast();
    }
    int x = 16;
    for (qsizetype i = 0; i < manage.size(); ++i) {
        // Example with w = 377, so row = 329, and hints 90, 110 and 80 (needed 280): each button
        // gets a third of the 49 px spare, 16 px, giving widths 106, 126 and 96 at x 16, 130 and
        // 264. With hints totalling 400, each width is scaled by 329/400 instead: 74, 90 and 65.
        const int width = needed <= row ? widths[i] + (row - needed) / 3 : row * widths[i] / qMax(1, needed);
        manage[i]->setGeometry(x, rowTop, width, 28);
        x += width + 8;
    }
    P_Button->setGeometry(0, h - 40, w, 40);
    Btn_Cancel->setGeometry(w - 16 - 110, 6, 110, 28);
    Btn_OK->setGeometry(Btn_Cancel->x() - 8 - 110, 6, 110, 28);
}

// All children have absolute geometry, so every resize places them again.
void OpenConfigurationDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeControls();
}

// Placement comes after the captions because the management widths depend on them. The list is
// then refilled so link marks, dates, tooltips and the rows for non-UTF-8 names appear in the new
// language, with m_selectedName kept selected while it is still listed.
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
    Btn_Duplicate->setText(m_state.text(Text::ConfigurationDuplicate));
    Btn_Duplicate->setToolTip(m_state.text(Text::ConfigurationDuplicateHint));
    Btn_Rename->setText(m_state.text(Text::ConfigurationRename));
    Btn_Rename->setToolTip(m_state.text(Text::ConfigurationRenameHint));
    Btn_Delete->setText(m_state.text(Text::ConfigurationDelete));
    Btn_Delete->setToolTip(m_state.text(Text::ConfigurationDeleteHint));
    L_Empty->setText(m_state.text(Text::ConfigurationListEmpty));
    placeControls();
    if (!configurations.isEmpty())
        fillList(m_selectedName);
}

void OpenConfigurationDialog::loadConfigurations()
{
    configurations = listConfigurations(m_state.projectsDir);
}

// Searches the bare names in Qt::UserRole, not the shown text, so a link mark cannot hide a match.
// Rows for non-UTF-8 names carry no such data and enter the search as empty strings.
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
    // Only a show the program requests reloads; a spontaneous one from the window system keeps the
    // list and the choice as they are.
    if (!e->spontaneous())
        load();
}

void OpenConfigurationDialog::fillList(const QString &select)
{
    // While this is set, the row changes caused by clear and setCurrentRow do not overwrite
    // m_selectedName.
    m_filling = true;
    ListBox1->clear();
    for (const QString &name : configurations) {
        // A folder that is a link (restored from an archive) says so; the
        // item keeps the name itself.
        auto *item = new QListWidgetItem(name, ListBox1);
        item->setData(Qt::UserRole, name);
        const QString path = joinPath(m_state.projectsDir, name);
        if (QFileInfo(path).isSymLink())
            item->setText(name + m_state.text(Text::FolderIsLinkMark));
        const QString shown = shownDateTime(m_state.texts, lastChangeOf(path));
        item->setData(kLastChangeRole, shown);
        item->setToolTip(name + u'\n' + m_state.text(Text::ConfigurationLastChange) + shown);
    }
    // Named, not offered: no text reaches a folder whose name is not UTF-8.
    for (const QString &name : configurationNamesNotUtf8(m_state.projectsDir))
        (new QListWidgetItem(m_state.text(Text::NameNotUtf8).arg(name), ListBox1))->setFlags(Qt::NoItemFlags);
    const int found = select.isEmpty() ? -1 : findConfiguration(select);
    // A name that is not listed falls back to the first row. For example, select "B" against ["A",
    // "C"] selects row 0 and sets m_selectedName to "A". When there are no configurations, nothing
    // is selected and m_selectedName keeps its earlier value.
    const int row = found >= 0 ? found : (configurations.isEmpty() ? -1 : 0);
    if (row >= 0) {
        ListBox1->setCurrentRow(row);
        m_selectedName = ListBox1->item(row)->data(Qt::UserRole).toString();
    }
    m_filling = false;
    L_Empty->setVisible(ListBox1->count() == 0);
    updateButtons();
}

void OpenConfigurationDialog::load()
{
    centreOnScreen(this);
    loadConfigurations();
    // Preselects the active configuration, whose name is taken from the project directory relative
    // to the projects directory.
    fillList(configurationNameOf(m_state.projectDir, m_state.projectsDir));
}

void OpenConfigurationDialog::takeCurrentName()
{
    const int row = ListBox1->currentRow();
    // Row -1, as while the list is being cleared, leaves the last name in place.
    if (row >= 0)
        m_selectedName = ListBox1->item(row)->data(Qt::UserRole).toString();
}

void OpenConfigurationDialog::updateButtons()
{
    // The buttons are disabled whenever no row is current; askNameAndRun and the three actions
    // check for this again.
    const bool any = ListBox1->currentRow() >= 0;
    for (PictureButton *b : {Btn_Duplicate, Btn_Rename, Btn_Delete})
        b->setEnabled(any);
}

// When the verdict refuses, the message comes from it, with its reason and argument on a second
// line if a reason is set. Otherwise the operation itself failed, and fault is expected to hold
// the text code. The return value tells the caller whether to go on and reload.
bool OpenConfigurationDialog::report(const ManageResult &r)
{
    if (r.ok())
        return true;
    QString text;
    if (!r.verdict.ok()) {
        text = m_state.text(r.verdict.message);
        if (r.verdict.reason)
            text += u'\n' + m_state.text(r.verdict.reason) + r.verdict.argument;
    } else {
        text = m_state.text(*r.fault);
    }
    MessageBox::error(this, text);
    return false;
}

// Each new prompt starts from the name last typed, not the original, so after a refusal the user
// corrects their own entry; the label keeps naming the configuration being acted on. run shows its
// own error before returning false, and the loop ends only on success or Cancel.
void OpenConfigurationDialog::askNameAndRun(int title, bool (OpenConfigurationDialog::*run)(const QString &))
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    const QString current = ListBox1->item(row)->data(Qt::UserRole).toString();
    QString name = current;
    for (;;) {
        QInputDialog ask(this);
        ask.setWindowTitle(m_state.text(title));
        ask.setLabelText(m_state.text(Text::ConfigurationNewNameFor) + current);
        ask.setOkButtonText(m_state.text(Text::NewConfigurationOk));
        ask.setCancelButtonText(m_state.text(Text::NewConfigurationCancel));
        ask.setTextValue(name);
        if (ask.exec() != QDialog::Accepted)
            return;
        name = ask.textValue();
        if ((this->*run)(name))
            return;
    }
}

// On success the folders are read again and the copy becomes the selection, so OK would hand back
// the new name.
bool OpenConfigurationDialog::duplicateSelected(const QString &newName)
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return false;
    const QString from = ListBox1->item(row)->data(Qt::UserRole).toString();
    if (!report(duplicateConfiguration(m_state.projectsDir, from, newName)))
        return false;
    loadConfigurations();
    fillList(newName);
    return true;
}

bool OpenConfigurationDialog::renameSelected(const QString &newName)
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return false;
    const QString from = ListBox1->item(row)->data(Qt::UserRole).toString();
    // Decided before the folder is renamed, while the state's project directory still names the
    // old folder.
    const bool active = configurationNameOf(m_state.projectDir, m_state.projectsDir) == from;
    if (!report(renameConfiguration(m_state.projectsDir, from, newName)))
        return false;
    if (active) {
        // The configuration was active under its old name, so the state is switched to the new
        // name and listeners are told.
        m_state.activateProject(newName);
        emit activeConfigurationRenamed();
    }
    loadConfigurations();
    fillList(newName);
    return true;
}

bool OpenConfigurationDialog::deleteSelected()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return false;
    const QString name = ListBox1->item(row)->data(Qt::UserRole).toString();
    // The active configuration is refused before the confirmation, so the user is never asked
    // about a deletion that cannot go ahead.
    if (configurationNameOf(m_state.projectDir, m_state.projectsDir) == name) {
        MessageBox::error(this, m_state.text(Text::ConfigurationDeleteActive) + name);
        return false;
    }
    if (!MessageBox::confirm(this, m_state.text(Text::ConfigurationDeleteQuestion) + name))
        return false;
    const ManageResult r = trashConfiguration(m_state.projectsDir, name);
    if (!r.ok()) {
        MessageBox::error(this, m_state.text(Text::ConfigurationDeleteFailed) + name + u'\n' + m_state.text(*r.fault));
        return false;
    }
    // Clearing the name ensures the dialog never hands back the trashed folder; fillList below
    // sets the name of whichever neighbour becomes selected.
    if (m_selectedName == name)
        m_selectedName.clear();
    loadConfigurations();
    // Keeps the same row selected, or the new last one. Deleting row 2 of A, B, C leaves A, B and
    // selects qMin(2, 1) = 1, which is B. When the list empties, value(-1) gives an empty name and
    // nothing is selected.
    fillList(configurations.value(qMin(row, int(configurations.size()) - 1)));
    if (m_selectedName.isEmpty())
        takeCurrentName();
    return true;
}

} // namespace ru
