#pragma once
// Runs a piece of work many times and reports the median, so one noisy run
// does not decide the figure.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace ru::bench {

template <typename Setup, typename Work>
double medianMicros(int runs, Setup &&setup, Work &&work)
{
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// One line per figure: name, median, target, verdict.
inline bool report(const char *name, double medianUs, double targetUs)
{
    const bool ok = medianUs <= targetUs;
    std::printf("%-48s median %10.1f us   target %10.1f us   %s\n", name, medianUs, targetUs, ok ? "ok" : "OVER");
    return ok;
}

} // namespace ru::bench
