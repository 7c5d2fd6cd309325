#include "cli/commands/simulatelog.h"

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace ru::cli {

struct LogWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;    // lines queued, or the end
    std::condition_variable written; // everything queued is written
    QByteArray pending;              // lines not yet taken by the writer
    qsizetype inFlight = 0;          // taken, not yet written: still counted
    quint64 dropped = 0;             // since the last line that said so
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
    m_shared->pending.reserve(kChunk * 2);
    // The thread keeps the queue alive on its own: at the end it may still
    // be blocked in a write nobody reads, and is then left behind.
    m_thread = std::thread([s = m_shared] {
        QByteArray batch;
        batch.reserve(kChunk * 2);
        std::unique_lock lock(s->mutex);
        for (;;) {
            // Lines are gathered for a moment and written together, the
            // first of a quiet spell included: a wake-up and a write a
            // request would cost a busy master's rate.
            s->asleep = true;
            s->wake.wait(lock, [&] { return !s->pending.isEmpty() || s->ending; });
            if (!s->ending && !s->urgent && s->pending.size() < kChunk)
                s->wake.wait_for(lock, kGather, [&] { return s->ending || s->urgent || s->pending.size() >= kChunk; });
            s->asleep = false;
            if (s->pending.isEmpty()) {
                if (s->ending)
                    return;
                continue;
            }
            s->urgent = false;
            // The buffers change places: the lock is held for a swap, never
            // for a copy or a write.
            batch.swap(s->pending);
            s->inFlight = batch.size();
            lock.unlock();
            writeAll(s->fd, batch);
            batch.resize(0); // keeps its room
            lock.lock();
            s->inFlight = 0;
            if (s->pending.isEmpty())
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
    add(QByteArrayView(line), urgent);
}

void LogWriter::add(QByteArrayView line, bool urgent)
{
    Shared &s = *m_shared;
    bool wake;
    {
        std::lock_guard lock(s.mutex);
        if (s.pending.size() + s.inFlight + line.size() > s.mostBytes) {
            ++s.dropped;
            return;
        }
        const bool first = s.pending.isEmpty();
        if (s.dropped) {
            s.pending += "log: " + QByteArray::number(s.dropped) + " lines dropped while the output was not read\n";
            s.dropped = 0;
        }
        s.pending.append(line);
        s.urgent = s.urgent || urgent;
        // A writer busy writing takes the new lines with its next batch; a
        // waiting one needs waking for the first line, a reply or a chunk.
        wake = s.asleep && (first || urgent || s.pending.size() >= kChunk);
    }
    if (wake)
        s.wake.notify_one();
}

bool LogWriter::drain(int ms)
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    return s.written.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.pending.isEmpty() && s.inFlight == 0; });
}

qsizetype ClockText::format(char *out, qint64 ms, bool iso)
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
    char *p = out;
    if (iso) {
        std::memcpy(p, m_date, 10);
        p += 10;
        *p++ = 'T';
    }
    std::memcpy(p, m_time, 8);
    p += 8;
    const int milli = int(ms - second * 1000);
    *p++ = '.';
    *p++ = char('0' + milli / 100);
    *p++ = char('0' + milli / 10 % 10);
    *p++ = char('0' + milli % 10);
    return p - out;
}

void ClockText::append(QByteArray &out, qint64 ms, bool iso)
{
    char text[kMostChars];
    out.append(text, format(text, ms, iso));
}

void ClockText::append(std::string &out, qint64 ms, bool iso)
{
    char text[kMostChars];
    out.append(text, size_t(format(text, ms, iso)));
}

} // namespace ru::cli
