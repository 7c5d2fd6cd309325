// The poll plan and the monitor's cycle. The plan of a 455 + 455 map with
// holes (and its tag list) in under 1 ms. A cycle of ru40517-cli poll over
// TCP against ru40517-cli simulate, both whole processes with their output
// on, within 1.2 times the sum of its requests' round trips: what the
// master adds between its requests.
#include "benchutil.h"
#include "configfixture.h"
#include "testutil.h"

#include "core/modbus/pollplan.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace ru;
using namespace ru::modbus;

namespace {

// Both lists full, a hole every 50 registers: 10 read blocks, 10 writes.
SlaveMap fullMap()
{
    // The address skips one register after every 50 rows: a = i + i / 50, so i = 49 gives 49, i =
    // 50 gives 51, and i = 454 gives 463. i / 50 takes ten values, hence ten runs per list. The
    // read Low is (i + 1) % 455 + 1, so row 454 wraps to 1; every write Low is 0.
    SlaveMap m;
    m.inputBytes = m.outputBytes = 455;
    for (int i = 0; i < 455; ++i) {
        const quint16 a = quint16(i + i / 50);
        m.readList.push_back({a, quint16(i + 1), quint16((i + 1) % 455 + 1), QStringLiteral("Input word %1").arg(i)});
        m.writeList.push_back({quint16(1000 + a), quint16(i + 1), 0, QStringLiteral("Output word %1").arg(i)});
    }
    return m;
}

// Writes the rows as sdo.xml row elements with their four attributes, in list order.
QString rowsOf(const std::vector<MapRow> &rows)
{
    QString xml;
    for (const MapRow &r : rows)
        xml += QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"%4\"/>")
                   .arg(r.address)
                   .arg(r.high)
                   .arg(r.low)
                   .arg(r.mnemonic);
    return xml;
}

// Waits up to ms for a whole line, polling every 100 ms; on timeout it returns whatever readLine
// gives, possibly an empty or partial line, which the JSON parse in the loop then does not read as
// a cycle.
QByteArray lineOf(QProcess &p, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < ms)
        p.waitForReadyRead(100);
    return p.readLine();
}

// Gives 0 for an empty list instead of reading past its end.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    const SlaveMap map = fullMap();

    // 20 blocks: ten for the read list and ten for the write list, one per run of addresses.
    const double plan = bench::medianMicros(201, [] {}, [&] {
        const PollPlan p = makePollPlan(map);
        if (p.blocks.size() != 20)
            std::abort();
    });
    ok &= bench::report("poll plan of 455 + 455 rows", plan, 1000);
    const double tags = bench::medianMicros(201, [] {}, [&] {
        const PollPlan p = makePollPlan(map);
        // One tag per row: 455 + 455 = 910.
        if (makeTags(map, p).size() != 910)
            std::abort();
    });
    ok &= bench::report("poll plan and tag list of 455 + 455 rows", tags, 1000);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plant"));
    test::writeFile(folder + QStringLiteral("/ParGen.xml"), test::parGenXml({{"Ser_Baud", "7"}, {"Ser_Par", "0"}, {"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}}));
    // The simulator and the poller read the same rows the plan was timed on.
    test::writeFile(folder + QStringLiteral("/sdo.xml"), test::sdoXmlRaw(rowsOf(map.readList), rowsOf(map.writeList)));
    const QString cli = (test::binDir().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../..") : test::binDir())
                        + QStringLiteral("/ru40517-cli");

    QProcess sim;
    // The log on, as a user runs it; read for the port on its first line.
    const QString log = dir.filePath(QStringLiteral("simulate.log"));
    // The simulator's output goes to a file, and the endpoint is read back from that file's first
    // line.
    sim.setStandardOutputFile(log);
    // Port 0 leaves the choice of port to the system; the endpoint actually taken is read from the
    // first line of the log.
    sim.start(cli, {QStringLiteral("simulate"), folder, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    QString endpoint;
    QElapsedTimer wait;
    wait.start();
    // Rereads the log every 20 ms for up to 10 s; a first line "tcp " followed by the endpoint
    // gives the endpoint with the four-character prefix and surrounding spaces removed.
    while (endpoint.isEmpty() && wait.elapsed() < 10000) {
        QThread::msleep(20);
        const QByteArray first = test::readFile(log).split('\n').value(0);
        if (first.startsWith("tcp "))
            endpoint = QString::fromUtf8(first.mid(4)).trimmed();
    }
    if (endpoint.isEmpty()) {
        std::printf("ru40517-cli simulate did not start: %s\n", qPrintable(cli));
        return 1;
    }

    QProcess poll;
    // An interval of 0 makes the cycles follow one another with no pause; --json gives one object
    // per line.
    poll.start(cli, {QStringLiteral("poll"), folder, QStringLiteral("--tcp"), endpoint, QStringLiteral("--interval"), QStringLiteral("0"),
                     QStringLiteral("--json")});
    std::vector<double> ratios, measured, trips;
    lineOf(poll); // polling
    for (int i = 0; i < 300; ++i) {
        const QJsonObject c = QJsonDocument::fromJson(lineOf(poll)).object();
        // Stops at the first line that is not a cycle or that reports any fault, and marks the run
        // as failed.
        if (c.value(QLatin1String("event")).toString() != QLatin1String("cycle") || !c.value(QLatin1String("faults")).toArray().isEmpty()) {
            std::printf("poll did not answer a cycle: %s\n", QJsonDocument(c).toJson(QJsonDocument::Compact).constData());
            ok = false;
            break;
        }
        // 300 cycles read, 280 measured.
        if (i < 20)
            continue; // connection and warm-up
        const double m = c.value(QLatin1String("measuredMs")).toDouble();
        const double r = c.value(QLatin1String("roundTripsMs")).toDouble();
        // Milliseconds from the poller, kept in microseconds for printing.
        measured.push_back(m * 1000);
        trips.push_back(r * 1000);
        // The ratio is taken per cycle, and its median is what is held to the target, not the
        // ratio of the two medians.
        ratios.push_back(m / r);
    }
    // The poller is killed, and the simulator is asked to end, before the figures are printed.
    poll.kill();
    poll.waitForFinished();
    sim.terminate();
    sim.waitForFinished();
    // With no measured cycle nothing is printed; ok has already been set to false when the loop
    // stopped early.
    if (!ratios.empty()) {
        std::printf("%-48s median %10.1f us\n", "poll cycle of 10 blocks over TCP, measured", median(measured));
        std::printf("%-48s median %10.1f us\n", "poll cycle, sum of its round trips", median(trips));
        const double r = median(ratios);
        std::printf("%-48s median %6.3f   target 1.200   %s\n", "cycle / sum of round trips", r, r <= 1.2 ? "ok" : "OVER");
        ok &= r <= 1.2;
    }
    return ok ? 0 : 1;
}
