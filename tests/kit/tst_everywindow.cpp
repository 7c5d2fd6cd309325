// What every window gets from the kit: mnemonics, Enter for the default
// button, captions fitted or elided with their hint, and the screen's bounds.
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace ru;

namespace {

PictureButton *button(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *b = new PictureButton(Glyph::Ok, 20, parent);
    b->setText(text);
    b->setGeometry(geometry);
    return b;
}

} // namespace

class TestEveryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mnemonicsUniqueTextKept_data();
    void mnemonicsUniqueTextKept();
    void enterPressesDefault();
    void labelsElideWithHint();
    void captionsGrowIntoFreeRoom();
    void windowsKeptOnScreen();
    void longDetailsScroll();

private:
    EveryWindow m_hook;
};

void TestEveryWindow::mnemonicsUniqueTextKept_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("keys"); // the letter each gets, "" for none
    QTest::newRow("first letters") << QStringList{"Open", "Options", "Cancel"} << QStringList{"O", "P", "C"};
    QTest::newRow("word starts first") << QStringList{"Insert Row", "Paste Row", "Delete Row"}
                                       << QStringList{"I", "P", "D"};
    QTest::newRow("then any letter") << QStringList{"Row", "Row", "Row", "Ro"} << QStringList{"R", "O", "W", ""};
    QTest::newRow("own marker kept") << QStringList{"Open", "Cl&ose"} << QStringList{"P", "O"};
    QTest::newRow("doubled marker is a shown &") << QStringList{"Save && Close"} << QStringList{"S"};
    // Letters every keyboard layout types come first ("Mise à jour": J, not
    // À); an accented one only when nothing else is free.
    QTest::newRow("ASCII word start before an accented one") << QStringList{"Mise", "Mise à jour"}
                                                             << QStringList{"M", "J"};
    QTest::newRow("ASCII inside the word") << QStringList{"Öffnen", "Über"} << QStringList{"F", "B"};
    QTest::newRow("accents as the last resort") << QStringList{"Öl", "Ö"} << QStringList{"L", "Ö"};
}

void TestEveryWindow::mnemonicsUniqueTextKept()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, keys);
    QWidget window;
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < texts.size(); ++i) {
        QAbstractButton *b = i % 2 ? static_cast<QAbstractButton *>(new QCheckBox(texts[i], &window))
                                   : button(&window, texts[i], QRect(10, 10 + 40 * i, 150, 30));
        b->move(10, 10 + 40 * i);
        buttons << b;
    }
    window.show();
    for (int i = 0; i < texts.size(); ++i) {
        // The text stays exactly as set; the key is the shortcut.
        QCOMPARE(buttons[i]->text(), texts[i]);
        const QKeySequence want = keys[i].isEmpty() ? QKeySequence() : QKeySequence(Qt::ALT | QKeySequence(keys[i])[0].key());
        QCOMPARE(buttons[i]->shortcut(), want);
    }
    // The picture buttons underline their letter, nothing else changes.
    if (auto *p = qobject_cast<PictureButton *>(buttons[0]); p && !keys[0].isEmpty())
        QCOMPARE(shownCaption(markedCaption(p)), shownCaption(texts[0]));
}

void TestEveryWindow::enterPressesDefault()
{
    QDialog window;
    auto *edit = new QLineEdit(&window);
    auto *check = new QCheckBox(QStringLiteral("Check"), &window);
    check->move(0, 30);
    PictureButton *ok = button(&window, QStringLiteral("OK"), QRect(0, 60, 100, 30));
    PictureButton *other = button(&window, QStringLiteral("Other"), QRect(110, 60, 100, 30));
    setDefaultButton(&window, ok);
    QCOMPARE(defaultButton(&window), ok);
    QSignalSpy okClicked(ok, &QAbstractButton::clicked);
    QSignalSpy otherClicked(other, &QAbstractButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(okClicked.count(), 1);
    // A check box gives Enter no meaning: the default button.
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(okClicked.count(), 2);
    QVERIFY(!check->isChecked());
    // A focused button is the one pressed.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    QCOMPARE(otherClicked.count(), 1);
    QCOMPARE(okClicked.count(), 2);
    // A disabled default: nothing.
    ok->setEnabled(false);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(okClicked.count(), 2);
    // With a modifier Enter is not the default's.
    ok->setEnabled(true);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(okClicked.count(), 2);
}

void TestEveryWindow::labelsElideWithHint()
{
    QWidget window;
    window.resize(300, 100);
    QLabel *label = newPlainLabel(&window);
    label->move(10, 10);
    auto *field = new QLineEdit(&window);
    field->setGeometry(150, 8, 140, 22);
    const QString text = QStringLiteral("A caption far too long for the room beside it");
    window.show();
    setFittedText(label, text);
    // Up to the field beside it, elided, the whole text as its hint.
    QVERIFY(label->geometry().right() < field->x());
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    QVERIFY(text.startsWith(label->text().chopped(1)));
    QCOMPARE(elidedWholeText(label), text);
    // The field gone: the room up to the window's edge, whole again.
    field->hide();
    refitLabel(label);
    QCOMPARE(label->text(), text);
    QVERIFY(elidedWholeText(label).isEmpty());
    // A short text is never touched.
    field->show();
    setFittedText(label, QStringLiteral("Short"));
    QCOMPARE(label->text(), QStringLiteral("Short"));
    // Markup in a caption stays text.
    setFittedText(label, QStringLiteral("<b>x</b>"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestEveryWindow::captionsGrowIntoFreeRoom()
{
    QWidget window;
    window.resize(600, 100);
    const QString longCaption = QStringLiteral("Kommunikationsparameter einstellen");
    PictureButton *free = button(&window, longCaption, QRect(10, 10, 120, 30));
    PictureButton *boxed = button(&window, longCaption, QRect(10, 50, 120, 30));
    button(&window, QStringLiteral("Next"), QRect(140, 50, 120, 30));
    window.show();
    // Room beside it: the button grows until its caption fits.
    QVERIFY(free->width() > 120);
    QVERIFY(free->captionFits());
    QVERIFY(elidedWholeText(free).isEmpty());
    // A neighbour beside it: the box stays, the caption is elided with its
    // whole text as hint.
    QCOMPARE(boxed->width(), 120);
    QVERIFY(!boxed->captionFits());
    QCOMPARE(elidedWholeText(boxed), longCaption);
    // A short caption again: back to the box as built.
    free->setText(QStringLiteral("OK"));
    fitCaptions(&window);
    QCOMPARE(free->width(), 120);
}

// A refusal listing many long faults: the list scrolls, the box fits the
// screen and OK stays in view.
void TestEveryWindow::longDetailsScroll()
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList faults;
    for (int i = 1; i <= 21; ++i)
        faults << QStringLiteral("map.csv:%1: the Address Register \"<b>%1</b>\" must be a number between 0 and 65535; "
                                 "the Address DeviceNet High \"x\" must be a number between 0 and 455")
                      .arg(i);
    const QString details = faults.join(u'\n');
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("MessageDetails"));
        QVERIFY2(box->frameGeometry().height() <= avail.height(), qPrintable(QString::number(box->height())));
        auto *list = box->findChild<QPlainTextEdit *>(QStringLiteral("Details"));
        QVERIFY(list);
        QCOMPARE(list->toPlainText(), details);
        QVERIFY(list->isReadOnly());
        auto *buttons = box->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        QVERIFY(ok && ok->isVisible());
        QVERIFY(avail.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        seen = true;
        ok->click();
    });
    MessageBox::errorWithDetails(nullptr, QStringLiteral("Nothing was imported from map.csv:"), details);
    QVERIFY(seen);
}

void TestEveryWindow::windowsKeptOnScreen()
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget big;
    big.setFixedSize(avail.width() + 300, avail.height() + 200);
    big.move(avail.topLeft() + QPoint(50, 50));
    big.show();
    QVERIFY(big.width() <= avail.width());
    QVERIFY(big.height() <= avail.height());
    QVERIFY(avail.contains(big.frameGeometry()));
    // One that fits but sticks out is moved inside, its size kept.
    QWidget small;
    small.resize(200, 100);
    small.move(avail.right() - 50, avail.bottom() - 20);
    small.show();
    QCOMPARE(small.size(), QSize(200, 100));
    QVERIFY(avail.contains(small.frameGeometry()));
}

QTEST_MAIN(TestEveryWindow)
#include "tst_everywindow.moc"
