/*
 * Shows the differences between two configuration folders, or between a configuration and a folder
 * of bank files. compare picks the diff by the second folder's kind, keeps the result and the two
 * side names, then calls retranslate. retranslate puts the side names in the column headers and
 * calls fill, which rebuilds the table, the summary and the Where column width. A double-click on
 * a row goes through openDifference, which may emit openMapCell. ComparePickDialog lists the other
 * configurations or takes any folder through a picker; chooseFolder stores it and accepts, so
 * chosenFolder is set once exec returns Accepted.
 */
#include "ui/compare/comparedialog.h"

#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/configuration/configurationfolder.h"
#include "core/lang/localeformat.h"
#include "core/lang/texts.h"
#include "core/configuration/folder.h"
#include "core/configuration/manage.h"
#include "core/configuration/list.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/readonlytable.h"
#include "words/comparewords.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QScreen>
#include <QShowEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ru {

namespace {

// ColumnCount is both the table's column count and the size of the per-row cell and hint arrays in
// fill.
enum Column { Where,
              ValueA,
              ValueB,
              Note,
              ColumnCount };

// As the parameters window shows it: the list item an index names ("125K"),
// else the value; the hint carries both.
QString shown(const QString &value, const QString &meaning)
{
    // Example: value "3" with meaning "125K" shows "125K"; with an empty meaning it shows "3".
    return meaning.isEmpty() ? value : meaning;
}

QString shownHint(const QString &value, const QString &meaning)
{
    // The same pair gives "3 (125K)", which keeps both the raw value and its meaning.
    return meaning.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, meaning);
}

// The name a side is shown under: the configuration's folder name, or for
// a bin folder its configuration's name followed by "bin".
QString sideName(const QString &folder)
{
    // cleanPath drops a trailing separator, so ".../Alpha/bin/" still yields "bin" as the file
    // name rather than an empty one.
    const QFileInfo f(QDir::cleanPath(folder));
    // For a bank-file folder under Alpha this gives "Alpha/" plus kBinName; any other folder gives
    // just its own name.
    if (folderKind(folder) == FolderKind::BankFiles && f.fileName() == ConfigurationFolder::kBinName)
        return QFileInfo(f.path()).fileName() + u'/' + ConfigurationFolder::kBinName;
    return f.fileName();
}

} // namespace

CompareDialog::CompareDialog(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("FCompare"));
    setModal(true);
    applyWindowLook(this, verdanaPt(8));

    P_Title = new TitlePanel(this, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;
    setFittedText(L_SW_Code, m_state.productCode);

    L_Summary = newPlainLabel(this, QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);

    // Created with zero rows; fill sets the row count from the diff.
    Grid_Differences = new ReadOnlyTable(0, ColumnCount, this);
    Grid_Differences->setObjectName(QStringLiteral("Grid_Differences"));
    Grid_Differences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Differences->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Differences->setWordWrap(false);
    Grid_Differences->verticalHeader()->setDefaultSectionSize(21);
    // The Note column stretches to take whatever width the other three leave.
    Grid_Differences->horizontalHeader()->setStretchLastSection(true);
    Grid_Differences->setColumnWidth(Where, 330);
    Grid_Differences->setTextElideMode(Qt::ElideRight);
    // Only the row is passed on; openDifference works out the map column itself.
    connect(Grid_Differences, &QTableWidget::cellDoubleClicked, this, [this](int row) { openDifference(row); });
    Grid_Differences->setColumnWidth(ValueA, 150);
    Grid_Differences->setColumnWidth(ValueB, 150);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setFixedHeight(40);
    Btn_Close = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setGeometry(16, 6, 110, 28);
    connect(Btn_Close, &QAbstractButton::clicked, this, &QDialog::accept);
    setDefaultButton(this, Btn_Close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(P_Title);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(L_Summary);
    body->addWidget(Grid_Differences, 1);
    layout->addLayout(body, 1);
    layout->addWidget(P_Button);
    P_Title->setFixedHeight(69);
    resize(900, 480);
    // Runs with an empty diff and empty side names, so the value headers stay blank until compare
    // is called.
    retranslate();
}

QColor CompareDialog::differsColour()
{
    return QColor(255, 200, 140);
}

QColor CompareDialog::looksDifferentColour()
{
    return QColor(255, 243, 190);
}

void CompareDialog::retranslate()
{
    setWindowTitle(m_state.text(Text::CompareTitle));
    setFittedText(L_SW_Desc, m_state.text(Text::CompareTitle));
    Btn_Close->setText(m_state.text(Text::CompareClose));
    Grid_Differences->setHorizontalHeaderLabels({m_state.text(Text::CompareWhere), m_nameA, m_nameB,
                                                 m_state.text(Text::CompareNote)});
    fill();
}

void CompareDialog::compare(const QString &config, const QString &other)
{
    const StringTable &lang = m_state.texts;
    const FolderKind kind = folderKind(other);
    // The second folder decides the kind: bank files get diffWithBankFiles, anything else
    // diffConfigurations.
    m_diff = kind == FolderKind::BankFiles ? diffWithBankFiles(config, other, false, lang)
                                           : diffConfigurations(config, other, lang);
    m_nameA = sideName(config);
    m_nameB = sideName(other);
    // Refills the whole table, since the side names feed the headers set there.
    retranslate();
}

void CompareDialog::fill()
{
    const StringTable &lang = m_state.texts;
    // clearContents frees the old items before the row count changes, so no stale row survives a
    // shorter diff.
    Grid_Differences->clearContents();
    Grid_Differences->setRowCount(int(m_diff.differences.size()));
    for (int r = 0; r < m_diff.differences.size(); ++r) {
        const Difference &d = m_diff.differences[r];
        const QString note = differenceNote(d, lang);
        // A parameter's list item is its value as the parameters window
        // shows it; a decoded bank value keeps its meaning beside it.
        const bool listItem = d.section == Difference::Section::Parameters;
        // Parameters show only the meaning when there is one; read- and write-list rows show value
        // and meaning together.
        const QString cells[ColumnCount] = {d.label, listItem ? shown(d.a, d.aMeaning) : shownHint(d.a, d.aMeaning),
                                            listItem ? shown(d.b, d.bMeaning) : shownHint(d.b, d.bMeaning), note};
        // The hints always use the full "value (meaning)" form, so elided cells still show the
        // whole text on hover.
        const QString hints[ColumnCount] = {d.label, shownHint(d.a, d.aMeaning), shownHint(d.b, d.bMeaning), note};
        // Spelling, a mnemonic, a value never compiled: only looks different.
        const bool real = d.affectsImages;
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(hints[c]);
            if (c == ValueA || c == ValueB)
                item->setBackground(real ? differsColour() : looksDifferentColour());
            Grid_Differences->setItem(r, c, item);
        }
    }
    QStringList lines;
    // The first summary line is the difference count; diffSummary's line follows only when it is
    // not empty, then one line per error.
    lines << lang.text(Text::CompareDifferences) + QString::number(m_diff.differences.size());
    if (const QString s = diffSummary(m_diff, lang); !s.isEmpty())
        lines << s;
    for (const Fault &e : m_diff.errors)
        lines << m_state.text(e);
    L_Summary->setText(lines.join(u'\n'));
    // Runs after every refill, since the longest Where entry can change.
    fitColumns();
}

void CompareDialog::fitColumns()
{
    // Where takes what its longest entry needs, up to half the table; the
    // rest elides with the whole text as hint.
    QHeaderView *header = Grid_Differences->horizontalHeader();
    // Floored at 200 so a not-yet-laid-out viewport still gives a usable width.
    const int room = qMax(200, Grid_Differences->viewport()->width());
    int where = header->fontMetrics().horizontalAdvance(
                    Grid_Differences->horizontalHeaderItem(Where) ? Grid_Differences->horizontalHeaderItem(Where)->text() : QString())
                + 24;
    // Example: header advance 40 + 24 = 64, longest label 500 + 12 = 512, viewport 700 → room/2 =
    // 350, so Where becomes 350.
    for (int r = 0; r < Grid_Differences->rowCount(); ++r)
        where = qMax(where, Grid_Differences->fontMetrics().horizontalAdvance(Grid_Differences->item(r, Where)->text()) + 12);
    Grid_Differences->setColumnWidth(Where, qBound(120, where, room / 2));
}

void CompareDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Never wider or taller than the screen's free area.
    if (QScreen *screen = this->screen()) {
        // Subtracts the frame's extra size from the free area. Example: free area 1280×680 with a
        // frame adding 16×39 allows at most 1264×641 of client area.
        const QSize most = screen->availableGeometry().size() - (frameGeometry().size() - size());
        if (width() > most.width() || height() > most.height())
            resize(size().boundedTo(most));
    }
    // Redone here because the viewport has its real width only once the dialog is shown.
    fitColumns();
}

bool CompareDialog::openDifference(int row)
{
    if (row < 0 || row >= m_diff.differences.size())
        return false;
    const Difference &d = m_diff.differences[row];
    // Only read- and write-list rows with a first-side line, and only when comparing two
    // configurations, lead into the map editor.
    if ((d.section != Difference::Section::ReadList && d.section != Difference::Section::WriteList) || d.lineA <= 0
        || m_diff.mode != ConfigDiff::Mode::Configurations)
        return false;
    const QString attribute = d.path.section(u'/', -1);
    // Starts at 1 so a path ending in no known attribute opens the first column.
    int column = 1;
    for (int k = 0; k < AccessFile::AttrCount; ++k)
        if (attribute == attributeText(k))
            column = k + 1;
    emit openMapCell(d.section == Difference::Section::ReadList ? MapList::Read : MapList::Write, d.lineA, column);
    return true;
}

ComparePickDialog::ComparePickDialog(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("FComparePick"));
    setModal(true);
    applyWindowLook(this, verdana(11));
    setWindowTitle(m_state.text(Text::ComparePickTitle));

    P_Title = new TitlePanel(this, 69);
    setFittedText(P_Title->L_SW_Code, m_state.productCode);
    setFittedText(P_Title->L_SW_Desc, m_state.text(Text::ComparePickTitle));
    Label1 = newPlainLabel(this, QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(m_state.text(Text::CompareStartHint));
    L_Empty = newPlainLabel(ListBox1->viewport(), QStringLiteral("L_Empty"));
    L_Empty->setWordWrap(true);
    L_Empty->setAlignment(Qt::AlignCenter);
    L_Empty->setText(m_state.text(Text::CompareNoOther));

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    Btn_Folder = new PictureButton(Glyph::OpenConfig, 20, P_Button);
    Btn_Folder->setObjectName(QStringLiteral("Btn_Folder"));
    Btn_Folder->setText(m_state.text(Text::CompareOtherFolder));
    Btn_Folder->setToolTip(m_state.text(Text::CompareOtherFolderHint));
    Btn_OK = new PictureButton(Glyph::Compare, 20, P_Button);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setText(m_state.text(Text::CompareStart));
    Btn_OK->setToolTip(m_state.text(Text::CompareStartHint));
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setText(m_state.text(Text::CompareCancel));
    setDefaultButton(this, Btn_OK);

    // Fixed client size 495×351.
    const int w = 377 + 118, h = 351;
    P_Title->setGeometry(0, 0, w, 69);
    Label1->move(16, 70);
    setFittedText(Label1, m_state.text(Text::CompareWith));
    // Height 351 - 46 - 94 = 211, so the list ends at y 305, above the button panel at y 311.
    ListBox1->setGeometry(16, 94, w - 32, h - 46 - 94);
    // The viewport takes its size only when the list is laid out; its room
    // is the list's inside already.
    L_Empty->setGeometry(QRect(QPoint(0, 0), ListBox1->contentsRect().size()).adjusted(12, 12, -12, -12));
    P_Button->setGeometry(0, h - 40, w, 40);
    Btn_Folder->setGeometry(16, 6, 126, 28);
    Btn_Cancel->setGeometry(w - 16 - 110, 6, 110, 28);
    // Right-aligned from Cancel at x 369 = 495 - 16 - 110, so OK lands at 369 - 8 - 110 = 251.
    Btn_OK->setGeometry(Btn_Cancel->x() - 8 - 110, 6, 110, 28);
    setFixedSize(w, h);

    // The others below PROJECTS, with their last change.
    const QString active = configurationNameOf(m_state.projectDir, m_state.projectsDir);
    for (const QString &name : listConfigurations(m_state.projectsDir)) {
        // The active configuration is left out so it cannot be compared with itself.
        if (name == active)
            continue;
        auto *item = new QListWidgetItem(name, ListBox1);
        const QString when = shownDateTime(m_state.texts, lastChangeOf(joinPath(m_state.projectsDir, name)));
        item->setToolTip(name + u'\n' + m_state.text(Text::ConfigurationLastChange) + when);
    }
    L_Empty->setVisible(ListBox1->count() == 0);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    // With no other configuration only the folder picker can choose a side; L_Empty explains why.
    Btn_OK->setEnabled(ListBox1->count() > 0);

    auto takeListed = [this] {
        // Does nothing when no row is current.
        if (QListWidgetItem *item = ListBox1->currentItem())
            chooseFolder(joinPath(m_state.projectsDir, item->text()));
    };
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, takeListed);
    connect(Btn_OK, &QAbstractButton::clicked, this, takeListed);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Btn_Folder, &QAbstractButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, m_state.text(Text::ComparePickSecond),
                                                                 QDir::homePath());
        // A cancelled picker returns an empty string, which leaves the dialog open.
        if (!folder.isEmpty())
            chooseFolder(folder);
    });
    setTabOrder(ListBox1, Btn_Folder);
    setTabOrder(Btn_Folder, Btn_OK);
    setTabOrder(Btn_OK, Btn_Cancel);
}

void ComparePickDialog::chooseFolder(const QString &folder)
{
    // Set before accept so the caller finds the folder once exec returns.
    m_chosen = folder;
    accept();
}

} // namespace ru
