// Texts of the string table, of language files and the user's own names are
// shown as written: labels, hints and message boxes never render markup, and
// an image named in a text is never loaded.
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "device/versioncheck.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ru;

namespace {

// A named pipe where a markup text points an image. Whatever tries to load
// the image opens the pipe; the watcher counts that and hands over an empty
// file, so a fault shows as a count rather than a hang or a read without end.
class Tripwire {
public:
    explicit Tripwire(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) == 0)
            m_watcher = std::thread([this] { watch(); });
    }
    ~Tripwire() { stop(); }
    Tripwire(const Tripwire &) = delete;
    Tripwire &operator=(const Tripwire &) = delete;

    bool armed() const { return m_watcher.joinable(); }
    QString path() const { return QFile::decodeName(m_path); }
    // How often the pipe was opened so far.
    int opened() const { return m_opened; }

private:
    void watch()
    {
        for (;;) {
            const int fd = ::open(m_path.constData(), O_WRONLY); // waits for a reader
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Counted before the reader sees the end of the file, so the
            // count is settled once the load that opened it has returned.
            const bool stopping = m_stopping;
            if (!stopping)
                ++m_opened;
            ::close(fd);
            if (stopping)
                return;
        }
    }
    void stop()
    {
        if (!m_watcher.joinable())
            return;
        m_stopping = true;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_watcher.join();
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_path;
    std::thread m_watcher;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_opened{0};
};

// The kinds of markup a language file could carry, in one text.
QString markup(const QString &id, const QString &image)
{
    return QStringLiteral("<b>%1</b><img src=\"%2\"><a href=\"file:///\">x</a><h1>h</h1> &amp; [*]").arg(id, image);
}

// What a check box, group box or tab shows of its text: "&&" is one '&', a
// single '&' marks the shortcut and is not shown.
QString mnemonicShown(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

bool hasImage(const QTextDocument *doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

// The visible text of a rich text as a label or a tip lays it out.
QString shownText(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

// The tooltip window, if one is shown.
QLabel *shownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

// Hovers `w` at `pos` as the user would and returns the tip shown, if any.
QLabel *hover(QWidget *w, const QPoint &pos)
{
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
    return shownTip();
}

// Checks that the tip shows `expected` character by character, no image.
bool tipShows(QLabel *tip, const QString &expected, QString *why)
{
    if (!tip) {
        *why = QStringLiteral("no tip shown");
        return false;
    }
    const QString shown = tip->textFormat() == Qt::PlainText ? tip->text() : shownText(tip->text());
    if (shown != expected) {
        *why = QStringLiteral("shown \"%1\", expected \"%2\"").arg(shown, expected);
        return false;
    }
    if (const auto *doc = tip->findChild<QTextDocument *>(); doc && hasImage(doc)) {
        *why = QStringLiteral("an image in the tip");
        return false;
    }
    return true;
}

// Answers the next real message box: records it and presses `button`.
struct BoxWatch {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
    QObject alive; // ends the search with the watch

    // Looks for the box until it is up, so no other event loop run before it
    // can leave it waiting for a press.
    void arm(QMessageBox::StandardButton button, int triesLeft = 500)
    {
        QTimer::singleShot(10, &alive, [this, button, triesLeft] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (triesLeft > 0)
                    arm(button, triesLeft - 1);
                return;
            }
            seen = true;
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                labelFormat = label->textFormat();
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject();
        });
    }
};

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QToolTip::hideText(); }

    void literalRichText_data();
    void literalRichText();
    void windowsShowTextsAsWritten();
    void messageBoxes_data();
    void messageBoxes();
    void folderNameInError();
};

void TestPlainText::literalRichText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "<b>x</b>";
    QTest::newRow("image") << "<img src=\"/dev/zero\">";
    QTest::newRow("link") << "<a href=\"file:///\">x</a>";
    QTest::newRow("heading") << "<h1>h</h1>";
    QTest::newRow("entity stays an entity") << "&amp; &lt;";
    QTest::newRow("blanks kept") << "a  b   c";
    QTest::newRow("quotes") << "say \"hi\" 'there'";
    QTest::newRow("two lines") << "one\ntwo";
    QTest::newRow("plain") << "Insert the IP Address of Device";
}

void TestPlainText::literalRichText()
{
    QFETCH(QString, text);
    const QString rich = ru::literalRichText(text);
    // Taken as rich text by every auto-detecting widget, so its escapes are
    // rendered, not shown.
    QVERIFY(Qt::mightBeRichText(rich));
    QTextDocument doc;
    doc.setHtml(rich);
    QCOMPARE(doc.toPlainText(), text);
    QVERIFY(!hasImage(&doc));

    // The link labels: the target is ours, the visible text as written.
    QTextDocument link;
    link.setHtml(linkAnchor(QStringLiteral("http://example.invalid/a?b=1&c=2"), text));
    QCOMPARE(link.toPlainText(), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    QVERIFY(!hasImage(&link));
    QStringList anchors;
    for (QTextBlock b = link.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().charFormat().anchorHref();
    anchors.removeDuplicates();
    QCOMPARE(anchors, QStringList{"http://example.invalid/a?b=1&c=2"});
}

void TestPlainText::windowsShowTextsAsWritten()
{
    test::TempProgram p(test::TempProgram::Later);
    Tripwire wire(p.dir.filePath("picture.png"));
    QVERIFY(wire.armed());
    {
        // The wire catches a label that renders markup.
        QLabel rich;
        rich.setText(markup("control", wire.path()));
        rich.adjustSize();
        QTRY_VERIFY(wire.opened() > 0);
    }
    const int before = wire.opened();

    QByteArray lng;
    for (int n = 0; n < 1700; ++n)
        lng += "STR" + QByteArray::number(n) + " = " + markup(QString::number(n), wire.path()).toUtf8() + "\r\n";
    QVERIFY(test::writeFile(p.dir.filePath("LANGUAGE/Markup.lng"), lng));
    QDir().mkpath(p.dir.filePath("PROJECTS/Plant/bin"));

    const test::MessageBoxScript script; // boxes are recorded, never shown
    p.start();
    MainWindow *w = p->mainWindow.get();
    p->state.activateProject("Plant");
    p->state.languageName = "Markup";
    p->state.languageName = p->state.loadLanguage(p->state.languageName);
    w->show();
    // Every dialog as it looks when open (the update dialog loads its texts then).
    const QList<QDialog *> dialogs = w->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    QVERIFY(dialogs.size() >= 6);
    for (QDialog *d : dialogs)
        d->show();
    QCoreApplication::processEvents();
    // Too long for its place: elided, the whole text as written in its hint.
    const QLabel *begin = test::child<QLabel>(w, "L_Begin");
    QVERIFY(begin->text().endsWith(QChar(0x2026)));
    QVERIFY(markup("0", wire.path()).startsWith(begin->text().chopped(1)));
    QCOMPARE(elidedWholeText(begin), markup("0", wire.path()));

    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.prepend(w);

    // Labels: plain, but for the two links, which are hidden until a newer
    // version is found and then carry an escaped text (literalRichText test).
    int marked = 0;
    for (QLabel *l : w->findChildren<QLabel *>()) {
        const bool link = l->objectName() == "LL_Update" || l->objectName() == "LL_Check_Update";
        if (link && l->textFormat() == Qt::RichText) {
            QVERIFY2(!l->isVisible(), qPrintable(l->objectName()));
            continue;
        }
        QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + ": " + l->text()));
        marked += l->text().contains("<b>") ? 1 : 0;
    }
    QVERIFY(marked >= 20);

    // Hints: every widget's, and the header hints of the tables.
    int hints = 0;
    for (QWidget *x : widgets) {
        if (x->toolTip().isEmpty() || !x->isVisible())
            continue;
        QString why;
        // An elided caption leads its hint with the whole caption.
        const QString whole = elidedWholeText(x);
        const QString tip = whole.isEmpty() ? x->toolTip() : whole + u'\n' + x->toolTip();
        QVERIFY2(tipShows(hover(x, x->rect().center()), tip, &why),
                 qPrintable(x->objectName() + ": " + why));
        ++hints;
    }
    QVERIFY(hints >= 15);
    int headerHints = 0;
    for (QHeaderView *h : w->findChildren<QHeaderView *>()) {
        if (!h->model() || !h->isVisible())
            continue;
        for (int s = 0; s < h->count(); ++s) {
            const QString hint = h->model()->headerData(s, h->orientation(), Qt::ToolTipRole).toString();
            const int mid = h->sectionViewportPosition(s) + h->sectionSize(s) / 2;
            if (hint.isEmpty() || h->isSectionHidden(s) || mid < 0)
                continue;
            const QPoint at = h->orientation() == Qt::Horizontal ? QPoint(mid, h->height() / 2)
                                                                 : QPoint(h->width() / 2, mid);
            QString why;
            QVERIFY2(tipShows(hover(h->viewport(), at), hint, &why), qPrintable(QString::number(s) + ": " + why));
            ++headerHints;
        }
    }
    QVERIFY(headerHints >= 1);

    // Check boxes, group boxes, tabs and captions know no markup, but would
    // take '&' as a shortcut mark and "[*]" as the place of a mark.
    int boxes = 0;
    const auto shownAsWritten = [&](const QString &shown, const QString &what) {
        ++boxes;
        // A built-in text padded with blanks lends them to a file text without.
        return shown.contains("<b>") && shown.trimmed().endsWith(" &amp; [*]") ? QString() : what + ": " + shown;
    };
    for (QCheckBox *c : w->findChildren<QCheckBox *>())
        QCOMPARE(shownAsWritten(mnemonicShown(c->text()), c->objectName()), QString());
    for (QGroupBox *g : w->findChildren<QGroupBox *>())
        QCOMPARE(shownAsWritten(mnemonicShown(g->title()), g->objectName()), QString());
    for (QTabBar *t : w->findChildren<QTabBar *>())
        for (int i = 0; i < t->count(); ++i)
            QCOMPARE(shownAsWritten(mnemonicShown(t->tabText(i)), t->parentWidget()->objectName()), QString());
    for (QDialog *d : dialogs)
        if (d->windowTitle() != "About...")
            QCOMPARE(shownAsWritten(d->windowHandle()->title(), d->objectName()), QString());
    QVERIFY(boxes >= 20);
    for (QComboBox *c : w->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            QVERIFY(!c->itemText(i).contains("&lt;"));

    for (QDialog *d : dialogs)
        d->hide();
    QCOMPARE(wire.opened(), before);
}

void TestPlainText::messageBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("press");
    QTest::addColumn<bool>("answer");
    const QString image = QStringLiteral("<img src=\"%1\">");
    QTest::newRow("error") << int(MessageBox::Error) << "<b>bold</b>" << int(QMessageBox::Ok) << false;
    QTest::newRow("warning") << int(MessageBox::Warning) << image << int(QMessageBox::Ok) << false;
    QTest::newRow("information") << int(MessageBox::Information) << "<a href=\"file:///\">x</a>"
                                 << int(QMessageBox::Ok) << false;
    QTest::newRow("question yes") << int(MessageBox::Question) << "<h1>Sure?</h1>" << int(QMessageBox::Yes) << true;
    QTest::newRow("question no") << int(MessageBox::Question) << "a < b && c > d" << int(QMessageBox::No)
                                 << false;
}

void TestPlainText::messageBoxes()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, press);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    Tripwire wire(dir.filePath("picture.png"));
    QVERIFY(wire.armed());
    if (text.contains("%1"))
        text = text.arg(wire.path());

    const auto ask = [&] {
        switch (MessageBox::Kind(kind)) {
        case MessageBox::Error: MessageBox::error(nullptr, text); break;
        case MessageBox::Warning: MessageBox::warning(nullptr, text); break;
        case MessageBox::Information: MessageBox::information(nullptr, text); break;
        case MessageBox::Question: return MessageBox::confirm(nullptr, text);
        }
        return false;
    };

    {
        // A script records the text exactly.
        const test::MessageBoxScript boxes({answer});
        QCOMPARE(ask(), answer);
        QCOMPARE(boxes.texts(), QStringList{text});
    }

    // A real box shows it as plain text.
    BoxWatch watch;
    watch.arm(QMessageBox::StandardButton(press));
    const bool got = ask();
    QVERIFY(watch.seen);
    QCOMPARE(watch.text, text);
    QCOMPARE(watch.format, Qt::PlainText);
    QCOMPARE(watch.labelFormat, Qt::PlainText);
    const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Question,
                                       QMessageBox::Information};
    QCOMPARE(watch.icon, icons[kind]);
    QCOMPARE(got, answer);
    QCOMPARE(wire.opened(), 0);
}

void TestPlainText::folderNameInError()
{
    // A configuration folder named with tags, whose ParGen.xml is damaged:
    // the error names the file exactly, in a plain box. The image named is
    // relative, so it would be looked for in the current folder.
    test::TempProgram p(test::TempProgram::Later);
    Tripwire wire(p.dir.filePath("picture.png"));
    QVERIFY(wire.armed());
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(p.dir.path()));
    const QString name = QStringLiteral("<b>Plant</b> <img src=\"picture.png\">");
    QVERIFY(QDir().mkpath(p.dir.filePath("PROJECTS/" + name + "/bin")));
    QVERIFY(test::writeFile(p.dir.filePath("PROJECTS/" + name + "/ParGen.xml"), "<Par_Gen><Ser_ID>1</Par_Gen>"));
    {
        // The wire catches a rendered name.
        QLabel rich(name);
        rich.adjustSize();
        QTRY_VERIFY(wire.opened() > 0);
    }
    const int before = wire.opened();

    p.start();
    p->state.activateProject(name);
    p->mainWindow->showActiveConfiguration();
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf_L2")->text(), name);
    BoxWatch watch;
    watch.arm(QMessageBox::Ok);
    test::child<PictureButton>(p->mainWindow, "Btn_Prm_Gen")->click();
    QDir::setCurrent(cwd);
    QVERIFY(watch.seen);
    QVERIFY2(watch.text.contains(QDir::toNativeSeparators(p->state.parGenFile)), qPrintable(watch.text));
    QVERIFY2(watch.text.contains("/" + name + "/ParGen.xml"), qPrintable(watch.text));
    QCOMPARE(watch.format, Qt::PlainText);
    QCOMPARE(watch.icon, QMessageBox::Critical);
    QCOMPARE(wire.opened(), before);
}

QTEST_MAIN(TestPlainText)

#include "tst_plaintext.moc"
