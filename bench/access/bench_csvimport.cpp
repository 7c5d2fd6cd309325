// A refused CSV import of a file as large as the reader takes: the answer
// must come within a second, however the file is made.
#include "core/access/mapcsv.h"
#include "core/lang/stringtable.h"
#include "benchutil.h"
#include "words/mapcsvwords.h"

#include <QCoreApplication>

using namespace ru;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StringTable lang;
    lang.reset();
    // Decimal megabytes: 15,000,000 bytes.
    constexpr int k15MB = 15 * 1000 * 1000;
    const QByteArray header = "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\r\n";
    // Each case pairs a label with the body that follows the header; the repeated lines are sized
    // to reach about 15 MB, e.g. the 11-byte bad line repeated 15,000,000 / 11 = 1,363,636 times.
    const struct {
        const char *name;
        QByteArray body;
    } files[] = {
        {"refused import: one 15 MB mnemonic", "IN,1,1,1," + QByteArray(k15MB, 'm') + "\r\n"},
        {"refused import: 15 MB of bad lines", QByteArray("IN,x,1,1,\r\n").repeated(k15MB / 11)},
        {"refused import: 15 MB of long lines", ("IN,1,1,1," + QByteArray(2000, 'a') + "\r\n").repeated(k15MB / 2011)},
        {"refused import: 15 MB quoted list name", "\"" + QByteArray(k15MB, 'L') + "\",1,1,1,\r\n"},
    };
    bool ok = true;
    for (const auto &f : files) {
        const QByteArray data = header + f.body;
        const double us = bench::medianMicros(
            5, [] {}, [&] {
            const MapCsvImport r = parseMapCsv(data, QStringLiteral("m.csv"), MapLists::Both, 455, 455);
            // A run that accepts the file, or refuses it without any fault lines, aborts the
            // bench, so only a refusal that explains itself is timed.
            if (r.ok || mapCsvFaultLines(r, lang).isEmpty())
                std::abort(); });
        // report is evaluated before ok, so every case is printed even after one has missed its
        // target.
        ok = bench::report(f.name, us, 1e6) && ok;
    }
    return ok ? 0 : 1;
}
