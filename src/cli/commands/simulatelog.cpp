#include "cli/commands/simulatelog.h"

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace ru::cli {

struct LogWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;    // lines queued, or the end
    std::condition_variable written; // the queue went empty
    std::deque<QByteArray> lines;
    qsizetype bytes = 0;  // queued, not yet handed to the writer
    bool writing = false; // the writer holds lines it has not written yet
    quint64 dropped = 0;  // since the last line that said so
    bool ending = false;
    bool asleep = false; // the writer waits: a line must wake it
    bool urgent = false; // a line someone waits for (a reply, the serving line)
    int fd = 1;
    qsizetype mostBytes = 0;
};

namespace {

constexpr qsizetype kChunk = 65536;
constexpr std::chrono::milliseconds kGather{20};

void writeAll(int fd, const QByteArray &b)
{
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // closed or broken: nobody will read it
        done += n;
    }
}

} // namespace

LogWriter::LogWriter(int fd, qsizetype mostBytes)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->fd = fd;
    m_shared->mostBytes = mostBytes;
    // The thread keeps the queue alive on its own: at the end it may still
    // be blocked in a write nobody reads, and is then left behind.
    m_thread = std::thread([s = m_shared] {
        std::unique_lock lock(s->mutex);
        for (;;) {
            // Lines are gathered for a moment and written together: a wake-up
            // and a write a request would cost a busy master's rate.
            s->asleep = true;
            if (s->lines.empty())
                s->wake.wait(lock, [&] { return !s->lines.empty() || s->ending; });
            else
                s->wake.wait_for(lock, kGather, [&] { return s->ending || s->urgent || s->bytes >= kChunk; });
            s->asleep = false;
            if (s->lines.empty()) {
                if (s->ending)
                    return;
                continue;
            }
            s->urgent = false;
            // At most a pipe's worth at a time: what waits stays counted
            // against the bound while the write blocks.
            QByteArray chunk;
            while (!s->lines.empty() && chunk.size() < kChunk) {
                chunk += s->lines.front();
                s->bytes -= s->lines.front().size();
                s->lines.pop_front();
            }
            s->writing = true;
            lock.unlock();
            writeAll(s->fd, chunk);
            lock.lock();
            s->writing = false;
            if (s->lines.empty())
                s->written.notify_all();
        }
    });
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->ending = true;
    }
    m_shared->wake.notify_one();
    if (drain(100))
        m_thread.join();
    else
        m_thread.detach();
}

void LogWriter::add(QByteArray line, bool urgent)
{
    Shared &s = *m_shared;
    bool wake;
    {
        std::lock_guard lock(s.mutex);
        if (s.bytes + line.size() > s.mostBytes) {
            ++s.dropped;
            return;
        }
        const bool first = s.lines.empty();
        if (s.dropped) {
            QByteArray note = "log: " + QByteArray::number(s.dropped)
                              + " lines dropped while the output was not read\n";
            s.bytes += note.size();
            s.lines.push_back(std::move(note));
            s.dropped = 0;
        }
        s.bytes += line.size();
        s.lines.push_back(std::move(line));
        s.urgent = s.urgent || urgent;
        // A writer busy writing takes the new lines with its next batch; a
        // waiting one needs waking for the first line, a reply or a chunk.
        wake = s.asleep && (first || urgent || s.bytes >= kChunk);
    }
    if (wake)
        s.wake.notify_one();
}

bool LogWriter::drain(int ms)
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    return s.written.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.lines.empty() && !s.writing; });
}

void ClockText::append(QByteArray &out, qint64 ms, bool iso)
{
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != m_second) {
        m_second = second;
        const time_t t = time_t(second);
        tm local{};
        localtime_r(&t, &local);
        std::snprintf(m_date, sizeof m_date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        std::snprintf(m_time, sizeof m_time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    }
    if (iso) {
        out.append(m_date, 10);
        out.append('T');
    }
    out.append(m_time, 8);
    const int milli = int(ms - second * 1000);
    const char digits[4] = {'.', char('0' + milli / 100), char('0' + milli / 10 % 10), char('0' + milli % 10)};
    out.append(digits, 4);
}

} // namespace ru::cli
