// Result and Status: a value or the fault that kept it from being made, and
// the ways a caller takes the value or goes on from it.
#include "core/io/result.h"

#include <QTest>

using namespace ru;

namespace {

// Turns text into a Result<int>. Text that toInt rejects becomes a CompileElementNotInteger fault
// that names ParGen.xml, with details {"Ser_ID", text}, so details index 1 is always the rejected
// text.
Result<int> parsed(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return Fault(FaultKind::CompileElementNotInteger, QStringLiteral("ParGen.xml"), {QStringLiteral("Ser_ID"), text});
    // The plain int converts implicitly into a Result that holds a value.
    return v;
}

} // namespace

class TestResult : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueOr_data();
    void valueOr();
    void transform_data();
    void transform();
    void statusTransform();
};

void TestResult::valueOr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("value") << "12" << 12;
    // A zero must still count as a value, so value_or must not mistake 0 for a fault.
    QTest::newRow("zero is a value") << "0" << 0;
    // "twelve" fails toInt, so value_or returns the fallback -1. valueOr reads -1 as "this row is
    // a fault".
    QTest::newRow("fault") << "twelve" << -1;
}

void TestResult::valueOr()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(parsed(text).value_or(-1), expected);
    // Builds a Result<QString> from the same outcome: the text when parsing succeeds, otherwise
    // the fault copied from a second parse. The next line copies it once more, so value_or is
    // checked on a copied Result as well.
    const Result<QString> moved = parsed(text).ok() ? Result<QString>(text) : Result<QString>(parsed(text).fault());
    QCOMPARE(Result<QString>(moved).value_or(QStringLiteral("none")), expected == -1 ? QStringLiteral("none") : text);
}

void TestResult::transform_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("value") << "21" << true;
    QTest::newRow("fault") << "x21" << false;
}

// The function sees only a value; a fault passes unchanged, whole.
void TestResult::transform()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    int calls = 0;
    const Result<int> r = parsed(text);
    // The lambda counts its calls, so the test can prove it never runs when r holds a fault.
    const Result<QString> doubled = r.transform([&calls](int v) {
        ++calls;
        return QString::number(2 * v);
    });
    QCOMPARE(doubled.ok(), ok);
    QCOMPARE(calls, ok ? 1 : 0);
    if (ok) {
        QCOMPARE(*doubled, QStringLiteral("42"));
    } else {
        // Both the fault and its details carry over unchanged. Index 1 of the details is the
        // original text, as parsed() builds it.
        QVERIFY(doubled.fault() == r.fault());
        QCOMPARE(doubled.fault().details.value(1), text);
    }
    // From an rvalue, and to a Status.
    const Status done = parsed(text).transform([&calls](int &&) { ++calls; });
    QCOMPARE(done.ok(), ok);
    // On a value row the two transforms together run the function twice. On a fault row neither
    // runs.
    QCOMPARE(calls, ok ? 2 : 0);
}

void TestResult::statusTransform()
{
    // A default-constructed Status is ok, so transform runs the function and its result becomes
    // the value.
    const Status ok;
    QCOMPARE(ok.transform([] { return 7; }).value_or(0), 7);
    const Status failed = Fault(FaultKind::FileMissing, QStringLiteral("sdo.xml"));
    // A failed Status keeps its fault through transform. The test expects missing() to be true for
    // a FileMissing fault, with its path kept.
    const Result<int> r = failed.transform([] { return 7; });
    QVERIFY(r.missing());
    QCOMPARE(r.fault().path, QStringLiteral("sdo.xml"));
}

QTEST_GUILESS_MAIN(TestResult)
#include "tst_result.moc"
