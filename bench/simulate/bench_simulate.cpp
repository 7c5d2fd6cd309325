// The virtual converter as users run it: `ru40517-cli simulate` as a process,
// its log on (to a file), against a plain libmodbus TCP server serving the
// same 125 registers, in one run, in alternating turns; the figure is the
// median of the turns' ratios. Targets: at least 0.9 times the plain
// server's requests per second with the text log, 0.7 with --json, with 1
// and with 4 clients. Then standard output left unread for 10 s while a
// master polls (every request must be answered), and the RTU answer time
// with --line-rate on a pseudo-terminal (within 5 % of the computed wire
// time at 9,600 and 115,200 bit/s).
#include "configfixture.h"
#include "testutil.h"

#include "core/modbus/framing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ru::modbus;

namespace {

// 125 is the largest count a single Modbus read-holding-registers request may ask for, and the
// configuration written below has exactly this many read rows.
constexpr int kRegisters = 125;
// An odd count of turns gives `median` a true middle value: with 15 ratios it returns the eighth
// smallest, at index 7.
constexpr int kTurns = 15;
constexpr int kReadsPerTurn = 1000;

// Sorts a copy and returns the element at size/2, so an even count gives the upper of the two
// middle values, with no averaging. For example, {1, 2, 3, 4} gives 3. An empty vector gives 0,
// which fails any positive target in `throughput`.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Writes a configuration folder with 125 read rows; row i names DeviceNet bytes 2i+1 and 2i+2, so
// row 124 names bytes 249 and 250, the last within DN_NB_IN 250. It also writes one write row at
// address 500 naming bytes 1 and 2, within DN_NB_OUT 2. Returns the folder, which is passed to
// `simulate`.
QString makeConfig(const QTemporaryDir &dir)
{
    QString rows;
    for (int i = 0; i < kRegisters; ++i)
        rows += QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"Value %1\"/>")
                    .arg(i)
                    .arg(2 * i + 1)
                    .arg(2 * i + 2);
    const QString folder = dir.filePath(QStringLiteral("Bench"));
    QDir().mkpath(folder);
    ru::test::writeFile(folder + QStringLiteral("/ParGen.xml"),
                        ru::test::parGenXml({{"DN_NB_IN", "250"}, {"DN_NB_OUT", "2"}, {"Ser_Par", "0"}}));
    ru::test::writeFile(folder + QStringLiteral("/sdo.xml"),
                        ru::test::sdoXmlRaw(rows, QStringLiteral("<row Address=\"500\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Out\"/>")));
    return folder;
}

// The CLI as a process, standard output to `outFd`.
struct Cli {
    pid_t pid = -1;
    // Standard input comes from /dev/null and standard output is a duplicate of outFd. If the
    // spawn fails, pid stays -1 and the destructor does nothing.
    Cli(const QStringList &args, int outFd)
    {
        // Holds the bytes the argv pointers point into. It is filled completely before any pointer
        // is taken, so the pointers refer to its final elements and stay valid through
        // `posix_spawn`.
        std::vector<QByteArray> own;
        own.push_back(QByteArrayLiteral(RU_CLI_PATH));
        for (const QString &a : args)
            own.push_back(a.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &a : own)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // Sends SIGTERM and then waits, so the process is reaped before the next measurement starts
    // another one.
    ~Cli()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status;
            waitpid(pid, &status, 0);
        }
    }
};

// The first line of a file another process writes, within 10 s.
QByteArray firstLine(const QString &path)
{
    QElapsedTimer t;
    t.start();
    // Rereads the whole file every 10 ms until a newline appears. It returns the bytes before the
    // newline, or an empty array after 10 s; with an empty array the callers end up with port 0,
    // and the connection fails.
    while (t.elapsed() < 10000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.readAll();
            if (all.contains('\n'))
                return all.left(all.indexOf('\n'));
        }
        QThread::msleep(10);
    }
    return {};
}

// The plain libmodbus server for several clients on one thread, as
// libmodbus's own multi-client example serves them.
struct PlainServer {
    // Port 0 lets the kernel choose a free port, which the constructor reads back with
    // getsockname.
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", 0);
    // 125 holding registers from address 0, all zero, and no coils or input registers, so it
    // serves the same read as the simulator.
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, kRegisters, 0);
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    PlainServer()
    {
        // The backlog of 8 is above the four clients the heaviest measurement connects at once.
        listener = modbus_tcp_listen(ctx, 8);
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &len);
        port = ntohs(bound.sin_port);
        // A single ctx serves every socket: `modbus_set_socket` points it at the ready socket
        // before each receive. The 100 ms poll timeout lets the thread see `stop` within about 0.1
        // s. fds[0] is always the listener.
        thread = std::thread([this] {
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            while (!stop) {
                if (poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
                    continue;
                for (size_t i = 0; i < fds.size(); ++i) {
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    if (fds[i].fd == listener) {
                        const int fd = ::accept(listener, nullptr, nullptr);
                        const int one = 1;
                        // TCP_NODELAY stops Nagle's algorithm from holding back each small answer
                        // while it waits for an acknowledgement.
                        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        fds.push_back({fd, POLLIN, 0});
                        continue;
                    }
                    modbus_set_socket(ctx, fds[i].fd);
                    const int n = modbus_receive(ctx, query);
                    if (n > 0) {
                        modbus_reply(ctx, query, n, mapping);
                    } else if (n < 0) {
                        ::close(fds[i].fd);
                        // After an erase, the later entries have shifted and their revents belong
                        // to other sockets, so the loop breaks and polls again.
                        fds.erase(fds.begin() + long(i));
                        break;
                    }
                }
            }
            // Starts at 1 because the listener is closed by the destructor.
            for (size_t i = 1; i < fds.size(); ++i)
                ::close(fds[i].fd);
        });
    }
    // Joining before freeing ensures the thread no longer touches ctx or the mapping when they are
    // released.
    ~PlainServer()
    {
        stop = true;
        thread.join();
        ::close(listener);
        modbus_mapping_free(mapping);
        modbus_free(ctx);
    }
};

// Stops at the first failed connect, so callers compare the size of the result with n. A port of
// 0, left over when no port was parsed, fails here. The 5 s response timeout turns a server that
// does not answer into a failed read.
std::vector<modbus_t *> connectClients(int port, int n)
{
    std::vector<modbus_t *> out;
    for (int i = 0; i < n; ++i) {
        modbus_t *c = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(c, 1);
        modbus_set_response_timeout(c, 5, 0);
        if (modbus_connect(c) != 0) {
            modbus_free(c);
            break;
        }
        out.push_back(c);
    }
    return out;
}

void closeClients(std::vector<modbus_t *> &clients)
{
    for (modbus_t *c : clients) {
        modbus_close(c);
        modbus_free(c);
    }
    clients.clear();
}

// Requests a second of `reads` reads of 125 registers shared among the clients.
double rate(const std::vector<modbus_t *> &clients, int reads)
{
    std::atomic<int> failed{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (modbus_t *c : clients)
        threads.emplace_back([&, c] {
            uint16_t regs[kRegisters];
            for (int i = 0; i < reads / int(clients.size()); ++i)
                if (modbus_read_registers(c, 0, kRegisters, regs) != kRegisters)
                    ++failed;
        });
    for (std::thread &th : threads)
        th.join();
    return failed ? 0 : reads / (t.nsecsElapsed() / 1e9);
}

bool throughput(const QString &config, const QTemporaryDir &dir, const char *label, const QStringList &extra,
                int clients, double target)
{
    const QString log = dir.filePath(QStringLiteral("log-%1-%2.txt").arg(QLatin1String(label)).arg(clients));
    // O_CLOEXEC keeps this descriptor out of other children, while the duplicate the spawn makes
    // on standard output does not carry the flag. The parent closes its own copy right after the
    // spawn.
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Cli cli(QStringList{QStringLiteral("simulate"), config, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra, fd);
    ::close(fd);
    const QByteArray first = firstLine(log);
    int port = 0;
    if (first.startsWith("tcp "))
        port = first.split(':').last().toInt();
    else if (first.contains("\"endpoint\":\"127.0.0.1:"))
        port = first.mid(first.indexOf("\"endpoint\":\"127.0.0.1:") + 22).split('"').first().toInt();
    PlainServer plain;
    std::vector<modbus_t *> ours = connectClients(port, clients);
    std::vector<modbus_t *> theirs = connectClients(plain.port, clients);
    if (int(ours.size()) != clients || int(theirs.size()) != clients) {
        std::printf("%s: cannot connect (%s)\n", label, first.constData());
        return false;
    }
    std::vector<double> o, p, ratios;
    for (int turn = 0; turn < kTurns; ++turn) {
        double a, b;
        // Odd turns measure the plain server first, so over 15 turns the simulator goes first 8
        // times and the plain server 7 times.
        if (turn % 2) {
            b = rate(theirs, kReadsPerTurn);
            a = rate(ours, kReadsPerTurn);
        } else {
            a = rate(ours, kReadsPerTurn);
            b = rate(theirs, kReadsPerTurn);
        }
        o.push_back(a);
        p.push_back(b);
        // One ratio per turn, so both sides of a ratio see the same machine state. 9000 against
        // 10000 req/s gives 0.90, exactly the text-log target. A failed plain turn gives 0.
        ratios.push_back(b > 0 ? a / b : 0);
    }
    closeClients(ours);
    closeClients(theirs);
    // The verdict uses the median of the per-turn ratios; the two per-side medians are only
    // printed.
    const double r = median(ratios);
    std::printf("%-34s %d client%s  simulate %8.0f req/s  libmodbus %8.0f req/s  ratio %.2f  target %.2f  %s\n", label,
                clients, clients == 1 ? " " : "s", median(o), median(p), r, target, r >= target ? "ok" : "UNDER");
    return r >= target;
}

// Standard output a pipe nobody reads for 10 s: every request answered.
bool blockedLog(const QString &config)
{
    int out[2];
    // The child gets the write end as its standard output. The parent closes its own copy next, so
    // the child is the only writer.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    Cli cli({QStringLiteral("simulate"), config, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}, out[1]);
    ::close(out[1]);
    QByteArray first;
    char c;
    // Reads one byte at a time so that nothing after the first newline leaves the pipe; from then
    // on nothing reads it, and the child's later writes fill it up. If the child ends first,
    // `read` returns 0 and the line stays partial.
    while (!first.endsWith('\n') && ::read(out[0], &c, 1) == 1)
        first += c;
    // Assumes the text form, whose first line ends in ":port"; `trimmed` drops the newline before
    // the split.
    std::vector<modbus_t *> clients = connectClients(first.trimmed().split(':').last().toInt(), 1);
    if (clients.empty())
        return false;
    int answered = 0, failed = 0;
    uint16_t regs[kRegisters];
    QElapsedTimer t;
    t.start();
    // Requests go back to back for 10 s. A read held past the 5 s response timeout counts as
    // failed.
    while (t.elapsed() < 10000) {
        if (modbus_read_registers(clients[0], 0, kRegisters, regs) == kRegisters)
            ++answered;
        else
            ++failed;
    }
    closeClients(clients);
    ::close(out[0]);
    const bool ok = failed == 0 && answered > 0;
    std::printf("%-34s %d answered in 10 s (%.0f req/s), %d failed   %s\n", "log not read for 10 s", answered,
                answered / 10.0, failed, ok ? "ok" : "STOPPED");
    return ok;
}

// With --line-rate on a pseudo-terminal: a read of 125 registers takes
// what the line needs, request and answer and the silence between.
bool lineRate(const QString &config, const QTemporaryDir &dir, int baud, int samples)
{
    const QString log = dir.filePath(QStringLiteral("line-%1.txt").arg(baud));
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Cli cli({QStringLiteral("simulate"), config, QStringLiteral("--pty"), QStringLiteral("--line-rate"),
             QStringLiteral("--baud"), QString::number(baud)},
            fd);
    ::close(fd);
    // Drops the first four bytes of the line, keeping the device path that follows them.
    const QByteArray path = firstLine(log).mid(4);
    // 8 data bits, no parity and 2 stop bits make 11 bits per byte on the line.
    modbus_t *ctx = modbus_new_rtu(path.constData(), baud, 'N', 8, 2);
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 2, 0);
    if (modbus_connect(ctx) != 0) {
        std::printf("line rate %d: cannot open %s\n", baud, path.constData());
        modbus_free(ctx);
        return false;
    }
    std::vector<double> ms;
    uint16_t regs[kRegisters];
    // Only the read itself is timed; the 5 ms pause between reads lies outside the measurement. A
    // failed read stops the loop, and the size check below then fails.
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer t;
        t.start();
        if (modbus_read_registers(ctx, 0, kRegisters, regs) != kRegisters)
            break;
        ms.push_back(t.nsecsElapsed() / 1e6);
        QThread::msleep(5);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    // 5 and 2 + 2 × 125 = 252 match a read's request (function, start, count) and its answer
    // (function, byte count, 250 data bytes).
    const double wire = exchangeNs(lineTiming(baud, 8, false), Framing::Rtu, 5, 2 + 2 * kRegisters) / 1e6;
    const double m = median(ms);
    // Within 5 %: a computed 30 ms allows a median from 28.5 to 31.5 ms.
    const bool ok = int(ms.size()) == samples && std::abs(m - wire) <= wire * 0.05;
    std::printf("%-34s %6d bit/s  median %7.2f ms  the line %7.2f ms  (%+.1f %%)  target within 5 %%  %s\n",
                "RTU read of 125, --line-rate", baud, m, wire, 100 * (m - wire) / wire, ok ? "ok" : "OFF");
    return ok;
}

} // namespace

int main()
{
    // Ignoring SIGPIPE means a write to a socket or pipe whose other end is closed returns an
    // error instead of ending the process. The ignored disposition also carries over into the
    // spawned CLI.
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir dir;
    const QString config = makeConfig(dir);
    bool ok = true;
    // The text log and --json are each measured with 1 and with 4 clients; --quiet is measured
    // only with 1.
    for (int clients : {1, 4}) {
        ok &= throughput(config, dir, "text log to a file", {}, clients, 0.9);
        ok &= throughput(config, dir, "--json log to a file", {QStringLiteral("--json")}, clients, 0.7);
    }
    ok &= throughput(config, dir, "--quiet", {QStringLiteral("--quiet")}, 1, 0.9);
    ok &= blockedLog(config);
    ok &= lineRate(config, dir, 115200, 30);
    // Fewer samples at 9600 bit/s because each read takes far longer there.
    ok &= lineRate(config, dir, 9600, 8);
    return ok ? 0 : 1;
}
