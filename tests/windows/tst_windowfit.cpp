// Every window in English and in a language 60 % longer: each caption fits
// its control or is elided with its whole text as hint, no two buttons of a
// window read the same, and each has its own Alt mnemonic.
#include "messageboxscript.h"
#include "everywindow.h"

#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

using namespace ru;
using namespace ru::test;

namespace {

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The control lies inside its parent, so nothing of it is cut away.
bool insideParent(const QWidget *w)
{
    return !w->parentWidget() || w->parentWidget()->rect().contains(w->geometry());
}

// `asDrawn`: the shipped languages must fit as drawn, where elision counts as
// cut for the picture buttons and the column headers; only a user's file
// (the longer texts) may rely on it.
QStringList captionFaults(QWidget *window, bool asDrawn)
{
    QStringList faults;
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->window() != window || !l->isVisibleTo(window) || l->text().isEmpty()
            || l->textFormat() == Qt::RichText)
            continue;
        if (l->wordWrap()) {
            // A wrapped text (an empty list's) needs the height of its lines.
            const QRect room = l->contentsRect();
            if (l->heightForWidth(l->width()) > l->height() || room.width() <= 0 || !insideParent(l))
                faults << QStringLiteral("%1 \"%2\" is cut").arg(nameOf(l), l->text());
            continue;
        }
        int widest = 0;
        for (const QString &line : l->text().split(u'\n'))
            widest = qMax(widest, l->fontMetrics().horizontalAdvance(line));
        const bool elided = l->text().contains(QChar(0x2026)) && !elidedWholeText(l).isEmpty();
        if ((widest > l->contentsRect().width() && !elided) || !insideParent(l))
            faults << QStringLiteral("%1 \"%2\" is cut").arg(nameOf(l), l->text());
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->window() != window || !b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        const QString caption = shownCaption(b->text());
        bool fits = true;
        if (auto *p = qobject_cast<PictureButton *>(b))
            fits = p->captionFits() || (!asDrawn && !elidedWholeText(p).isEmpty());
        else if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || qobject_cast<QPushButton *>(b))
            fits = b->sizeHint().width() <= b->width();
        if (!fits || !insideParent(b))
            faults << QStringLiteral("%1 \"%2\" is cut").arg(nameOf(b), caption);
    }
    for (QGroupBox *g : window->findChildren<QGroupBox *>()) {
        if (g->window() == window && g->isVisibleTo(window)
            && g->fontMetrics().horizontalAdvance(g->title()) + 16 > g->width())
            faults << QStringLiteral("%1 \"%2\" is cut").arg(nameOf(g), g->title());
    }
    // Column headers: whole, or elided by the view with the whole text as
    // the header's hint.
    for (QHeaderView *h : window->findChildren<QHeaderView *>()) {
        if (h->window() != window || !h->isVisibleTo(window) || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        auto *view = qobject_cast<QAbstractItemView *>(h->parentWidget());
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
            const QString hint = h->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
            // As the style draws it: the margins on both sides of the text.
            const int margins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const bool whole = h->fontMetrics().horizontalAdvance(text) + qMax(8, margins) <= h->sectionSize(c);
            const bool elided = !asDrawn && view && view->textElideMode() != Qt::ElideNone && hint.contains(text);
            if (!text.isEmpty() && !whole && !elided)
                faults << QStringLiteral("%1 header \"%2\" is cut").arg(nameOf(view ? static_cast<QWidget *>(view) : h), text);
        }
    }
    return faults;
}

QStringList sameReadingFaults(QWidget *window)
{
    QStringList faults;
    QHash<QString, QString> captions, mnemonics;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->window() != window || !b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        const QString caption = shownCaption(b->text()).trimmed().toLower();
        if (captions.contains(caption))
            faults << QStringLiteral("%1 and %2 both read \"%3\"").arg(captions[caption], nameOf(b), caption);
        captions.insert(caption, nameOf(b));
        const QKeySequence key = b->shortcut();
        if (key.isEmpty()) {
            faults << QStringLiteral("%1 has no mnemonic").arg(nameOf(b));
            continue;
        }
        if (mnemonics.contains(key.toString()))
            faults << QStringLiteral("%1 and %2 share %3").arg(mnemonics[key.toString()], nameOf(b), key.toString());
        mnemonics.insert(key.toString(), nameOf(b));
    }
    return faults;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsFit_data();
    void captionsFit();
    void mnemonicsKeepTheText();
};

void TestWindowFit::captionsFit_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("longTexts");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<bool>("emptyLists"); // no configuration to list, so the lists say so
    const QDir lang(qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang"));
    const QStringList languages = QStringList{QString()}
                                  + lang.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)
                                        .filter(QRegularExpression(QStringLiteral("^(?!English)")))
                                        .replaceInStrings(QStringLiteral(".lng"), QString());
    for (bool longTexts : {false, true}) {
        for (const WindowCase &w : everyWindow()) {
            QTest::addRow("%s, %s", w.objectName, longTexts ? "60 % longer" : "English")
                << QString::fromLatin1(w.objectName) << longTexts << QString() << false;
        }
    }
    for (const QString &language : languages)
        for (const char *window : {"FOpenConf", "FComparePick"})
            QTest::addRow("%s, %s, nothing to list", window,
                          language.isEmpty() ? "English" : qPrintable(language))
                << QString::fromLatin1(window) << false << language << true;
    // Every language the package ships.
    for (const QString &language : languages.mid(1))
        for (const WindowCase &w : everyWindow())
            QTest::addRow("%s, %s", w.objectName, qPrintable(language))
                << QString::fromLatin1(w.objectName) << false << language << false;
}

void TestWindowFit::captionsFit()
{
    QFETCH(QString, window);
    QFETCH(bool, longTexts);
    QFETCH(QString, shipped);
    QFETCH(bool, emptyLists);
    const MessageBoxScript boxes; // a window that asks on opening is answered, never waits
    EveryWindowProgram p(longTexts, shipped);
    if (!shipped.isEmpty())
        QCOMPARE(p->state.languageName, shipped);
    if (emptyLists) {
        // The picker lists the others, Open every configuration.
        QVERIFY(QDir(p.dir.filePath(QStringLiteral("PROJECTS/Line 2"))).removeRecursively());
        if (window == QLatin1String("FOpenConf")) {
            QVERIFY(QDir(p.dir.filePath(QStringLiteral("PROJECTS/Line 1"))).removeRecursively());
            p->state.activateProject(QString());
        }
    }
    QWidget *w = p.open(window);
    QVERIFY(w);
    settle();
    if (emptyLists) {
        auto *empty = test::child<QLabel>(w, "L_Empty");
        QVERIFY(empty && empty->isVisibleTo(w));
    }
    const QStringList faults = captionFaults(w, !longTexts) + sameReadingFaults(w);
    w->hide();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// The mnemonic adds only the marker: the text shown is the table's, and a
// text that brings its own "&" keeps it.
void TestWindowFit::mnemonicsKeepTheText()
{
    EveryWindowProgram p(false);
    QWidget *w = p.open(QStringLiteral("FVodedoruzFirmWare"));
    settle();
    auto *open = test::child<PictureButton>(w, "Btn_Open");
    QCOMPARE(open->text(), p->state.text(Text::OpenConfiguration));
    QCOMPARE(shownCaption(markedCaption(open)), p->state.text(Text::OpenConfiguration));
    QVERIFY(markedCaption(open) != open->text());
    QVERIFY(!open->shortcut().isEmpty());
    // A text that brings its own marker keeps it.
    open->setText(QStringLiteral("Op&en it"));
    assignMnemonics(w);
    QCOMPARE(open->shortcut(), QKeySequence::mnemonic(QStringLiteral("Op&en it")));
    // Texts set anew while shown get theirs at the next Alt.
    open->setText(QStringLiteral("Again"));
    QVERIFY(open->shortcut().isEmpty());
    QTest::keyPress(w, Qt::Key_Alt);
    QTest::keyRelease(w, Qt::Key_Alt);
    QCOMPARE(open->text(), QStringLiteral("Again"));
    QVERIFY(!open->shortcut().isEmpty());
    QCOMPARE(shownCaption(QStringLiteral("Save && Close")), QStringLiteral("Save & Close"));
    QCOMPARE(shownCaption(QStringLiteral("A & B")), QStringLiteral("A & B"));
    w->hide();
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
