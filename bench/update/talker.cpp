// Prints `lines` lines over `ms` milliseconds in even bursts, as a chatty
// updater reporting its progress would; a reader that lags makes it wait on
// the full pipe, which shows in its run time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// A number argument, or the default (started as an updater, it is handed
// the updater's argument line instead).
static long numberOr(int argc, char **argv, int i, long fallback)
{
    if (i >= argc)
        return fallback;
    char *end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    return end != argv[i] && *end == '\0' && v > 0 ? v : fallback;
}

int main(int argc, char **argv)
{
    const long lines = numberOr(argc, argv, 1, 100000);
    const long ms = numberOr(argc, argv, 2, 1000);
    const long bursts = 100;
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    for (long b = 0; b < bursts; ++b) {
        for (; n < lines * (b + 1) / bursts; ++n)
            std::printf("block %ld written, %ld of %ld\n", n, n, lines);
        std::fflush(stdout);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms * (b + 1) / bursts));
    }
    return 0;
}
