// A floor for `ru40517-cli check DIR`: a program that links QtCore alone,
// reads the two files of the folder whole and prints a line, with no
// parsing and no checks.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    qsizetype bytes = 0;
    for (const char *name : {"/ParGen.xml", "/sdo.xml"}) {
        QFile f(QString::fromLocal8Bit(argv[1]) + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        bytes += f.readAll().size();
    }
    const QByteArray v = QString::number(bytes).toLocal8Bit() + '\n';
    std::fwrite(v.constData(), 1, size_t(v.size()), stdout);
    return 0;
}
