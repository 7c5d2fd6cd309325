// ru40517-echo: the ICMP echo requests of the check before an Ethernet
// update, for systems where the configurator itself may open no ICMP socket.
// This is the one program the package gives CAP_NET_RAW, so it is kept as
// small as the job: no Qt, no plugins, statically linked (no loader, so no
// LD_* variable reaches it), nothing read from the environment or from
// files, and arguments taken only in the one documented form:
//
//     ru40517-echo ADDRESS COUNT TIMEOUT_MS
//
// ADDRESS four decimal numbers 0..255 joined by dots, COUNT 1..100 requests,
// TIMEOUT_MS 1..10000, the wait for each reply. A multicast or broadcast
// address (the limited one, or any interface's) is refused, and requests
// leave at most five a second, as an ordinary user's ping sends them: the
// capability must not make a flood tool. The socket is opened first, then
// every capability is dropped. Each request is answered on standard
// output by one line, "reply N" (N bytes of data came back) or "silent".
// Exit status: 0 done, 2 wrong arguments, 3 no ICMP socket may be opened,
// 4 a request could not be sent.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <net/if.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr char kPayload[] = "abcdefghijklmnopqrstuvwa";
constexpr int kPayloadBytes = sizeof kPayload - 1;
constexpr int kHeader = 8;
// The least time between two requests: five a second.
constexpr long long kRequestGapMs = 200;

void say(int fd, const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1); // nobody listens any more
        text += n;
        left -= size_t(n);
    }
}

[[noreturn]] void usage(const char *why)
{
    say(2, "ru40517-echo: ");
    say(2, why);
    say(2, "\nusage: ru40517-echo ADDRESS COUNT TIMEOUT_MS\n");
    _exit(2);
}

// A decimal number of at most `digits` digits in lo..hi; nothing else.
bool number(const char *s, size_t len, long lo, long hi, size_t digits, long *out)
{
    if (len == 0 || len > digits)
        return false;
    long v = 0;
    for (size_t i = 0; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool address(const char *s, uint32_t *out)
{
    uint32_t a = 0;
    for (int part = 0; part < 4; ++part) {
        const char *end = s;
        while (*end >= '0' && *end <= '9')
            ++end;
        long v;
        if (!number(s, size_t(end - s), 0, 255, 3, &v))
            return false;
        a = (a << 8) | uint32_t(v);
        if (part < 3) {
            if (*end != '.')
                return false;
            s = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    *out = a;
    return true;
}

// Multicast, the reserved block with the limited broadcast, "this
// network", and the broadcast address of every interface of this host.
bool groupAddress(uint32_t a)
{
    if ((a >> 28) == 0xE || (a >> 28) == 0xF || (a >> 24) == 0)
        return true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask)
            continue;
        const uint32_t own = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
        const uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_netmask)->sin_addr.s_addr);
        // A /31 or /32 has no broadcast address of its own.
        if (mask < 0xFFFFFFFEu && a == ((own & mask) | ~mask))
            found = true;
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET
            && ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_broadaddr)->sin_addr.s_addr) == a)
            found = true;
    }
    freeifaddrs(list);
    return found;
}

uint16_t checksum(const unsigned char *p, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1)
        sum += uint32_t(p[n - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Nothing the socket needs is kept: whatever runs after this point runs
// with the rights of the user who started the program.
void dropCapabilities()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capset, &header, data) != 0 && errno != EPERM)
        _exit(4);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

// The data bytes of an echo reply to our request from `target`, or -1.
int replyBytes(const unsigned char *p, ssize_t n, bool raw, uint16_t ident)
{
    if (raw) {
        if (n < 20 || (p[0] >> 4) != 4)
            return -1;
        const int ihl = (p[0] & 0x0F) * 4;
        if (ihl < 20 || n < ihl)
            return -1;
        p += ihl;
        n -= ihl;
    }
    if (n < kHeader || p[0] != 0 || p[1] != 0)
        return -1;
    if (raw && (uint16_t(p[4] << 8 | p[5]) != ident))
        return -1;
    if (p[6] != 0 || p[7] != 0)
        return -1;
    return int(n - kHeader);
}

} // namespace

int main(int argc, char **argv)
{
    static char *noEnvironment[] = {nullptr};
    environ = noEnvironment;
    if (argc != 4)
        usage(argc < 4 ? "too few arguments" : "too many arguments");
    uint32_t target;
    long count, timeoutMs;
    if (!address(argv[1], &target))
        usage("ADDRESS must be an IPv4 address of four decimal numbers 0..255");
    if (groupAddress(target))
        usage("ADDRESS must be one host's address, not a multicast or broadcast address");
    if (!number(argv[2], strlen(argv[2]), 1, 100, 3, &count))
        usage("COUNT must be a number from 1 to 100");
    if (!number(argv[3], strlen(argv[3]), 1, 10000, 5, &timeoutMs))
        usage("TIMEOUT_MS must be a number from 1 to 10000");

    bool raw = true;
    int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        raw = false;
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    const int openError = errno;
    dropCapabilities();
    if (fd < 0) {
        say(2, "ru40517-echo: cannot open an ICMP socket: ");
        say(2, strerror(openError));
        say(2, "\n");
        _exit(openError == EPERM || openError == EACCES ? 3 : 4);
    }

    const uint16_t ident = uint16_t(getpid());
    unsigned char packet[kHeader + kPayloadBytes]{};
    packet[0] = 8; // echo request; code 0, sequence 0
    packet[4] = uint8_t(ident >> 8);
    packet[5] = uint8_t(ident);
    memcpy(packet + kHeader, kPayload, kPayloadBytes);
    const uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target);
    long long nextSend = 0;
    for (long i = 0; i < count; ++i) {
        // A quick reply does not bring the next request forward.
        for (long long wait = nextSend - nowMs(); wait > 0; wait = nextSend - nowMs()) {
            const timespec t{time_t(wait / 1000), long(wait % 1000) * 1000000};
            nanosleep(&t, nullptr);
        }
        nextSend = nowMs() + kRequestGapMs;
        ssize_t sent;
        do
            sent = sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        while (sent < 0 && errno == EINTR);
        if (sent != ssize_t(sizeof packet)) {
            say(2, "ru40517-echo: cannot send an echo request: ");
            say(2, sent < 0 ? strerror(errno) : "short write");
            say(2, "\n");
            _exit(4);
        }
        const long long deadline = nowMs() + timeoutMs;
        int bytes = -1;
        for (long long left = timeoutMs; bytes < 0 && left > 0; left = deadline - nowMs()) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, int(left));
            if (ready <= 0)
                continue;
            unsigned char buf[2048];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (n < 0 || ntohl(from.sin_addr.s_addr) != target)
                continue;
            bytes = replyBytes(buf, n, raw, ident);
        }
        char line[32];
        if (bytes >= 0)
            snprintf(line, sizeof line, "reply %d\n", bytes);
        else
            snprintf(line, sizeof line, "silent\n");
        say(1, line);
    }
    return 0;
}
