// The configurator's start against the least a Qt Widgets program shows (a
// window with a label and a button), both started the same way in one Xvfb,
// one after the other, many times: the medians of the time from the start
// of the process to its window being mapped and to its first paint, and the
// median of each pair's ratio (a pair's two runs see the same machine; which
// of them goes first alternates). The configurator starts as a user finds it: the shipped
// languages beside it, German chosen, a configuration open.
//
//   bench_startup [PAIRS [CONFIGURATOR]]
// PAIRS: 15 unless given, after one warm-up pair; CONFIGURATOR: another
// build of the program (an earlier one, to compare), run from its own
// build tree as this one is.
#include "configfixture.h"
#include "testutil.h"

#include "core/app/appstate.h"
#include "core/app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using namespace ru;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Timing {
    double mapped = -1;
    double painted = -1;
};

// Watches the X server for the first top-level window a started program maps.
class Watcher {
public:
    explicit Watcher(const QByteArray &display)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        m_ok = true;
    }
    ~Watcher()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_ok; }

    // Drops what earlier runs left (their windows' unmapping and destruction).
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
            free(e);
    }

    // The first normal window mapped since t0, then its first paint: the
    // pixel at (4, 4) is no longer the black of the root behind it.
    Timing waitWindow(Clock::time_point t0, int timeoutMs)
    {
        Timing t;
        xcb_window_t window = 0;
        while (!window && msSince(t0) < timeoutMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (!m->override_redirect) {
                    t.mapped = msSince(t0);
                    window = m->window;
                }
            }
            free(e);
        }
        if (!window)
            return t;
        while (msSince(t0) < timeoutMs) {
            xcb_get_image_cookie_t c = xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 4, 4, 1, 1, ~0u);
            xcb_get_image_reply_t *r = xcb_get_image_reply(m_c, c, nullptr);
            bool drawn = false;
            if (r) {
                const uint8_t *d = xcb_get_image_data(r);
                const int n = xcb_get_image_data_length(r);
                for (int i = 0; i < std::min(n, 3); ++i)
                    drawn = drawn || d[i] != 0;
                free(r);
            }
            if (drawn) {
                t.painted = msSince(t0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return t;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

// Starts `exe` with `env`, times its window, ends it.
Timing runOnce(Watcher &watcher, const QByteArray &exe, const std::vector<std::string> &env)
{
    std::vector<char *> envp;
    for (const std::string &s : env)
        envp.push_back(const_cast<char *>(s.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(exe.constData()), nullptr};
    watcher.drain();
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    const Timing t = watcher.waitWindow(t0, 20000);
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The server finishes with the client before the next one starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::fprintf(stderr, "bench_startup: Xvfb is not installed (scripts/setup installs it)\n");
        return 1;
    }
    QProcess server;
    // A black root, so a window not yet painted reads black.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1366x768x24"), QStringLiteral("-br"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ':' + server.readLine().trimmed();

    // The per-user data folder of a program run from its build tree: one
    // configuration, open, German chosen (its file read at start from the
    // shipped ones).
    QTemporaryDir data;
    const QString base = data.filePath(QStringLiteral("ru40517"));
    const QString project = base + QStringLiteral("/PROJECTS/Plant 1");
    QDir().mkpath(project + QStringLiteral("/bin"));
    test::writeFile(project + QStringLiteral("/ParGen.xml"), test::parGenXml());
    test::writeFile(project + QStringLiteral("/sdo.xml"), test::sdoXml(test::numberedRows(200)));
    {
        AppState s;
        s.activeProject = QStringLiteral("Plant 1");
        s.languageName = QStringLiteral("Deutsch");
        if (!writeSettings(s, base + QStringLiteral("/Vardelon.xml"))) {
            std::fprintf(stderr, "bench_startup: cannot write the settings\n");
            return 1;
        }
    }

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string s = *e;
        const auto set = [&s](const char *name) { return s.rfind(name, 0) == 0; };
        if (!set("DISPLAY=") && !set("QT_QPA_PLATFORM=") && !set("XDG_DATA_HOME=") && !set("XDG_RUNTIME_DIR="))
            env.push_back(s);
    }
    // A runtime folder of their own (private, as the desktop makes it).
    QTemporaryDir runtime;
    env.push_back("XDG_RUNTIME_DIR=" + runtime.path().toStdString());
    env.push_back("DISPLAY=" + display.toStdString());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_DATA_HOME=" + data.path().toStdString());

    Watcher watcher(display);
    if (!watcher.ok()) {
        std::fprintf(stderr, "bench_startup: cannot reach %s\n", display.constData());
        return 1;
    }
    const QByteArray configurator = argc > 2 ? QByteArray(argv[2]) : QByteArray(RU_CONFIGURATOR);
    const QByteArray yardstick(RU_EMPTY_WINDOW);
    std::vector<double> confMap, confPaint, yardMap, yardPaint, mapRatios, paintRatios;
    for (int i = -1; i < pairs; ++i) {
        Timing c, y;
        if (i % 2) {
            c = runOnce(watcher, configurator, env);
            y = runOnce(watcher, yardstick, env);
        } else {
            y = runOnce(watcher, yardstick, env);
            c = runOnce(watcher, configurator, env);
        }
        if (c.painted < 0 || y.painted < 0) {
            std::fprintf(stderr, "bench_startup: no window appeared (%s)\n",
                         c.painted < 0 ? "configurator" : "yardstick");
            return 1;
        }
        if (i < 0) // warm-up: the files in the page cache
            continue;
        confMap.push_back(c.mapped);
        confPaint.push_back(c.painted);
        yardMap.push_back(y.mapped);
        yardPaint.push_back(y.painted);
        mapRatios.push_back(c.mapped / y.mapped);
        paintRatios.push_back(c.painted / y.painted);
    }
    server.terminate();
    server.waitForFinished(5000);

    const double cm = median(confMap), cp = median(confPaint), ym = median(yardMap), yp = median(yardPaint);
    std::printf("%d alternating pairs, medians: configurator mapped %.1f ms, painted %.1f ms; "
                "Qt window mapped %.1f ms, painted %.1f ms\n",
                pairs, cm, cp, ym, yp);
    constexpr double target = 1.2;
    bool ok = true;
    for (const auto &[name, ratio] : {std::pair{"start to window mapped", median(mapRatios)},
                                      std::pair{"start to first paint", median(paintRatios)}}) {
        const bool within = ratio <= target;
        ok = ok && within;
        std::printf("%-48s ratio %6.2f x   target %4.2f x   %s\n", name, ratio, target, within ? "ok" : "OVER");
    }
    return ok ? 0 : 1;
}
