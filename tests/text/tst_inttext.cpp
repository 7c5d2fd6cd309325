#include "core/text/inttext.h"

#include <QTest>

class TestIntText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void blanks();
};

void TestIntText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "455" << true << 455;
    // Each row gives the text, whether it parses, and the int it should give; rows that are
    // refused carry 0, which is never compared.
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("plus") << "+12" << true << 12;
    QTest::newRow("minus") << "-1" << true << -1;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    // Spaces are allowed only before the sign, never after it or at the end, and a leading tab is
    // refused even though blanks() counts a tab as blank.
    QTest::newRow("blanks after sign") << "- 4" << false << 0;
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("leading tab") << "\t42" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("decimal fraction") << "1.5" << false << 0;
    QTest::newRow("digits then letter") << "7a" << false << 0;
    QTest::newRow("dollar hex") << "$FFFF" << true << 65535;
    QTest::newRow("x hex") << "x1f" << true << 31;
    QTest::newRow("X hex") << "X1F" << true << 31;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    QTest::newRow("0X hex") << "0X10" << true << 16;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    // A sign followed by a hex prefix parses, so "-$10" gives -16.
    QTest::newRow("hex prefix only") << "$" << false << 0;
    QTest::newRow("0x prefix only") << "0x" << false << 0;
    QTest::newRow("hex digit in decimal") << "1F" << false << 0;
    // Hex digits without a prefix are refused rather than read as hex.
    QTest::newRow("bad hex digit") << "$1G" << false << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    // Written as an int cast from a long long because 2147483648 does not fit in an int, so a
    // plain -2147483648 literal would not have type int.
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("underflow") << "-2147483649" << false << 0;
    QTest::newRow("hex max") << "$7FFFFFFF" << true << 2147483647;
    QTest::newRow("hex overflow") << "$80000000" << false << 0;
    QTest::newRow("long overflow") << "99999999999999999999" << false << 0;
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0661") << false << 0;
}

void TestIntText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    const auto v = ru::parseIntText(text);
    QCOMPARE(v.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*v, value);
    QCOMPARE(ru::intTextOr(text, -1), isNumber ? value : -1);
}

void TestIntText::blanks()
{
    QVERIFY(ru::isBlankText(QString()));
    QVERIFY(ru::isBlankText(QStringLiteral(" \t\r\n\x01")));
    // The \x01 control character counts as blank together with space, tab, CR and LF.
    QVERIFY(!ru::isBlankText(QStringLiteral("  a ")));
    QCOMPARE(ru::trimBlanks(QStringLiteral("\t a b \x1f")), QStringLiteral("a b"));
    QCOMPARE(ru::trimBlanks(QString::fromUtf8("\u00a0x")), QString::fromUtf8("\u00a0x"));
}

QTEST_APPLESS_MAIN(TestIntText)
#include "tst_inttext.moc"
