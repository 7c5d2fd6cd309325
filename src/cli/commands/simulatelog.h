#pragma once
// simulate's standard output: lines go through a bounded queue that a thread
// of its own writes, so an output nobody reads (a pager, Ctrl+S in a
// terminal, a wrapper that does not drain its pipe) never stops the answers.
// Past the bound lines are dropped and counted; once there is room again a
// line says how many.
#include <QByteArray>

#include <memory>
#include <string>
#include <thread>

namespace ru::cli {

class LogWriter {
public:
    explicit LogWriter(int fd, qsizetype mostBytes = 1 << 20);
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    // One line with its line end. Never waits for the output. Lines are
    // written within a few tens of milliseconds; `urgent` ones (a reply
    // someone waits for) at once.
    void add(QByteArray line, bool urgent = false);
    void add(QByteArrayView line, bool urgent = false);
    // Waits at most `ms` for what is queued to be written; false when the
    // output still does not take it (the rest is left behind).
    bool drain(int ms);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

// "HH:mm:ss.zzz" in local time, with the time zone looked up once a second
// rather than once a line.
class ClockText {
public:
    // Appends the time of `msSinceEpoch`; `iso` writes "yyyy-MM-ddTHH:mm:ss.zzz".
    void append(QByteArray &out, qint64 msSinceEpoch, bool iso);
    void append(std::string &out, qint64 msSinceEpoch, bool iso);

private:
    static constexpr int kMostChars = 24;
    qsizetype format(char *out, qint64 msSinceEpoch, bool iso);

    qint64 m_second = -1;
    char m_date[40] = {};
    char m_time[40] = {};
};

} // namespace ru::cli
