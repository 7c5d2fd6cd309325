#include "ui/kit/plaintext.h"

#include "ui/kit/look.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTabBar>
#include <QToolTip>
#include <QWidget>

namespace ru {

QLabel *newPlainLabel(QWidget *parent, const QString &objectName)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

QString literalMnemonicText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void setLiteralWindowTitle(QWidget *window, const QString &title)
{
    // Qt shows a doubled placeholder once.
    window->setWindowTitle(QString(title).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

QString literalRichText(const QString &text)
{
    // white-space:pre keeps runs of blanks and line breaks and never wraps,
    // as the plain text would show.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

PlainToolTips::PlainToolTips(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PlainToolTips::~PlainToolTips()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

namespace {

// The hint Qt would show for this help event, and the area it belongs to.
// Mirrors what the widgets' own handlers look up.
QString hintAt(QWidget *w, const QPoint &pos, QRect *area)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget()); view && view->viewport() == w) {
        if (auto *header = qobject_cast<QHeaderView *>(view)) {
            const int section = header->logicalIndexAt(pos);
            if (section < 0 || !header->model())
                return {};
            return header->model()->headerData(section, header->orientation(), Qt::ToolTipRole).toString();
        }
        const QModelIndex index = view->indexAt(pos);
        if (!index.isValid())
            return {};
        *area = view->visualRect(index);
        return index.data(Qt::ToolTipRole).toString();
    }
    if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        const int tab = tabs->tabAt(pos);
        if (tab >= 0 && !tabs->tabToolTip(tab).isEmpty()) {
            *area = tabs->tabRect(tab);
            return tabs->tabToolTip(tab);
        }
    }
    // A caption shown elided: its whole text first, then the hint.
    if (const QString whole = elidedWholeText(w); !whole.isEmpty())
        return w->toolTip().isEmpty() ? whole : whole + u'\n' + w->toolTip();
    return w->toolTip();
}

} // namespace

bool PlainToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    auto *help = static_cast<QHelpEvent *>(event);
    QRect area;
    const QString hint = hintAt(w, help->pos(), &area);
    // Nothing here: Qt hides any tip and passes the event on to the parent,
    // which comes back through this filter.
    if (hint.isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), literalRichText(hint), w, area, w->toolTipDuration());
    return true;
}

} // namespace ru
