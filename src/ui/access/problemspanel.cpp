/*
 * Shows the problems of both access lists as a two-column tree. Each top-level item is a group of
 * problems with the same kind (and, for faults, the same field), titled with its count. Its
 * children show each problem's text and the caption of its list. setListNames, setProblems and
 * retranslate all end in rebuild(), which recreates the whole tree from m_items, m_listNames and
 * the current language. A child stores its index into m_items, so a click on it becomes
 * problemPicked. A group stores its title without the count, and m_collapsed uses that to keep the
 * group folded across rebuilds.
 */
#include "ui/access/problemspanel.h"

#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <map>

namespace ru {

namespace {

// On a child, column 0 holds the problem's index in m_items under this role. On a group, column 1
// holds the count-free title that keys m_collapsed.
constexpr int kProblemRole = Qt::UserRole;

// Faults are grouped by the field they concern: 1 Address, 2 High, 3 Low,
// 4 a character; notes by their kind alone.
int groupKey(const MapProblem &p)
{
    // The field column is added only for faults, so each fault field gets its own group and each
    // other kind forms one group. Keys stay distinct while columns are below 8: a fault in column
    // 2 gives kind*8+2.
    return int(p.kind) * 8 + (p.kind == MapProblem::Kind::Fault ? p.column : 0);
}

} // namespace

ProblemsPanel::ProblemsPanel(const StringTable &lang, QWidget *parent)
    : QTreeWidget(parent)
    , m_lang(lang)
{
    setColumnCount(2);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Interactive);
    header()->resizeSection(1, 220);
    header()->setSectionsClickable(false);
    // The header is made clickable only by setSummaryOnly; the check also keeps a click outside
    // summary mode from asking for the list.
    connect(header(), &QHeaderView::sectionClicked, this, [this] {
        if (m_summaryOnly)
            Q_EMIT listWanted();
    });
    // Group items carry no index in column 0, so clicking a group header emits nothing.
    const auto pick = [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        const QVariant v = item->data(0, kProblemRole);
        if (!v.isValid())
            return;
        // The index is valid because any change to m_items rebuilds every child.
        const MapProblem &p = m_items.at(v.toInt());
        Q_EMIT problemPicked(p.list, p.line, p.column);
    };
    connect(this, &QTreeWidget::itemClicked, this, pick);
    connect(this, &QTreeWidget::itemActivated, this, pick);
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { m_collapsed.insert(item->data(1, kProblemRole).toString()); });
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { m_collapsed.remove(item->data(1, kProblemRole).toString()); });
    // Builds the empty tree and its header at once.
    retranslate();
}

void ProblemsPanel::setListNames(const QString &read, const QString &write)
{
    if (m_listNames[0] == read && m_listNames[1] == write)
        return;
    m_listNames[0] = read;
    m_listNames[1] = write;
    rebuild();
}

void ProblemsPanel::setProblems(const MapProblems &problems)
{
    // Equal lists keep the tree as it is, including its expansion and selection.
    if (problems.items == m_items)
        return;
    m_items = problems.items;
    m_faultCount = problems.faultCount;
    rebuild();
}

void ProblemsPanel::retranslate()
{
    rebuild();
}

QString ProblemsPanel::groupTitle(MapProblem::Kind kind, int field, int count) const
{
    switch (kind) {
    case MapProblem::Kind::Fault: {
        // Fields 1 to 3 use consecutive texts starting at ReadAddressHeader (field 2 gives
        // ReadAddressHeader+1). Any other field uses FaultCharacter.
        const QString what = field >= 1 && field <= 3 ? m_lang.text(Text::ReadAddressHeader + field - 1)
                                                      : m_lang.text(Text::FaultCharacter);
        return m_lang.text(Text::ProblemKindFault).arg(what).arg(count);
    }
    case MapProblem::Kind::Beyond: return m_lang.text(Text::ProblemKindBeyond).arg(count);
    case MapProblem::Kind::WrittenTwice: return m_lang.text(Text::ProblemKindWrittenTwice).arg(count);
    case MapProblem::Kind::SameAddress: return m_lang.text(Text::ProblemKindSameAddress).arg(count);
    case MapProblem::Kind::NoByte: return m_lang.text(Text::ProblemKindNoByte).arg(count);
    }
    return {};
}

void ProblemsPanel::rebuild()
{
    // Stops a repaint for every item while the tree is refilled.
    setUpdatesEnabled(false);
    clear();
    // Every item that is not a fault counts as a note: 10 items with 3 faults give 3 and 7 in the
    // summary.
    const int notes = int(m_items.size()) - m_faultCount;
    setHeaderLabels({m_items.isEmpty() ? m_lang.text(Text::ProblemsNone)
                                       : m_lang.text(Text::ProblemsSummary).arg(m_faultCount).arg(notes),
                     QString()});
    std::map<int, QList<int>> groups; // key: its problems, in order
    for (qsizetype i = 0; i < m_items.size(); ++i)
        groups[groupKey(m_items[i])].append(int(i));
    // Rare kinds first: a lone planted fault is not buried under hundreds
    // of notes. Faults before notes of the same count.
    std::vector<std::pair<int, int>> order; // count, key
    for (const auto &[key, members] : groups)
        order.emplace_back(int(members.size()), key);
    // Sorted by count, then by key: a fault group of 1 comes before a group of 200 notes. Groups
    // of equal count follow the order of their keys.
    std::sort(order.begin(), order.end());
    QList<QTreeWidgetItem *> tops;
    for (const auto &[count, key] : order) {
        const QList<int> &members = groups[key];
        const MapProblem &first = m_items[members.first()];
        auto *group = new QTreeWidgetItem;
        const QString title = groupTitle(first.kind, first.column, count);
        group->setText(0, title);
        group->setToolTip(0, title);
        // The count-free title used as the collapse key. Item signals write this same value into
        // m_collapsed.
        group->setData(1, kProblemRole, groupTitle(first.kind, first.column, 0));
        QFont bold = font();
        bold.setBold(true);
        group->setFont(0, bold);
        if (first.kind == MapProblem::Kind::Fault)
            group->setForeground(0, QColor(0xB0, 0x20, 0x10));
        for (int i : members) {
            const MapProblem &p = m_items[i];
            auto *item = new QTreeWidgetItem(group);
            item->setText(0, p.text);
            item->setToolTip(0, p.text);
            // The list value indexes m_listNames, so it must be 0 or 1.
            item->setText(1, m_listNames[size_t(p.list)]);
            item->setToolTip(1, m_listNames[size_t(p.list)]);
            item->setData(0, kProblemRole, i);
        }
        tops.append(group);
    }
    addTopLevelItems(tops);
    // Expansion is applied only after the groups are in the tree; groups whose key is in
    // m_collapsed stay folded.
    for (QTreeWidgetItem *g : tops)
        g->setExpanded(!m_collapsed.contains(g->data(1, kProblemRole).toString()));
    setUpdatesEnabled(true);
}

void ProblemsPanel::setSummaryOnly(bool on, const QString &hint)
{
    m_summaryOnly = on;
    header()->setSectionsClickable(on);
    header()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The hint becomes the summary line's tooltip only while the line acts as a button.
    headerItem()->setToolTip(0, on ? hint : QString());
}

void ProblemsPanel::keyPressEvent(QKeyEvent *e)
{
    // Only unmodified Return, Enter or Space asks for the list; every other key keeps the normal
    // tree behaviour.
    if (m_summaryOnly && !e->modifiers()
        && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        e->accept();
        Q_EMIT listWanted();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

QStringList ProblemsPanel::shownTexts() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *g = topLevelItem(i);
        out << g->text(0);
        for (int j = 0; j < g->childCount(); ++j)
            out << QStringLiteral("  ") + g->child(j)->text(0);
    }
    return out;
}

} // namespace ru
