#pragma once
// Tables of the windows that show what a converter or a master does. A typed
// letter or digit does not jump to the row whose first cell starts with it,
// as a view does by default: the current row stays where the engineer is
// looking.
#include <QHeaderView>
#include <QTableWidget>

namespace ru {

class ReadOnlyTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void keyboardSearch(const QString &) override {}
};

// Whole rows selected, no row numbers, the last column taking what is left.
inline ReadOnlyTable *newReadOnlyTable(QWidget *parent, const char *name, int columns)
{
    auto *t = new ReadOnlyTable(0, columns, parent);
    t->setObjectName(QLatin1String(name));
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

inline QTableWidgetItem *fixedItem(const QString &text)
{
    auto *i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// Sets a cell that cannot be edited; an unchanged text is not set again, so
// a table refreshed many times a second repaints only what changed.
inline void setFixedCell(QTableWidget *t, int row, int column, const QString &text)
{
    QTableWidgetItem *i = t->item(row, column);
    if (!i)
        t->setItem(row, column, fixedItem(text));
    else if (i->text() != text)
        i->setText(text);
}

} // namespace ru
