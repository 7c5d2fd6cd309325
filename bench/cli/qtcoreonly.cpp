// The yardstick of the CLI's start-up: a program that links QtCore alone
// and prints a version, as `ru40517-cli --version` does.
#include <QString>

#include <cstdio>

int main()
{
    const QByteArray v = QStringLiteral("2.003\n").toLocal8Bit();
    std::fwrite(v.constData(), 1, size_t(v.size()), stdout);
    return 0;
}
