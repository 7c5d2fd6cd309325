#pragma once
// The echo check before an Ethernet update: ICMP echo requests over IPv4
// until the device has answered twice or the time is up. Runs on the event
// loop of the calling thread and can be cancelled at any moment. The time
// bound covers the name lookup too: a name server that never answers ends
// the check when the time is up, not when the resolver gives up.
#include "core/io/result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QSocketNotifier;
class QTimer;

namespace ru {

enum class HostKind { Address,
                      Name,
                      Invalid };

// How a host text is taken: a numeric IPv4 address (four decimal parts are
// read as decimal even with leading zeros; other numeric forms as the classic
// resolver reads them), a host name to resolve, or neither. A numeric-looking
// text that is no address is never sent to a name server.
HostKind classifyHost(const QString &text, quint32 *address = nullptr);

// The outcome of a name lookup: the first IPv4 address, or why there is none.
struct Resolved {
    std::optional<quint32> address;
    QString error;
};

// Looks a host name up. Runs on a thread of its own, which the echo check
// abandons when its time is up first: it must not touch the check, and it
// may outlive it.
using Resolver = std::function<Resolved(const QString &name)>;

// The system's resolver (hosts file, DNS, ...), IPv4 only. Blocks for as long
// as the name servers take.
Resolved resolveIPv4(const QString &name);

// What one ICMP message read from the socket tells the check.
enum class EchoReplyKind { NotOurs,
                           Reply };
struct EchoReply {
    EchoReplyKind kind = EchoReplyKind::NotOurs;
    qsizetype dataBytes = 0; // bytes after the ICMP header
};

// Reads one datagram of the echo socket. A raw socket hands over the IP
// header too and sees every ICMP message of the host (our own requests on
// loopback included), so only echo replies with our identifier count there;
// the datagram socket puts its own identifier in and filters by it. Only
// replies to sequence number 0 count.
EchoReply parseEchoReply(const char *data, qsizetype size, bool raw, quint16 ident);

// The program that sends the requests where this process may open no ICMP
// socket: ru40517-echo beside the executable. It alone carries the network
// capability; the configurator never does, since Qt loads plugins the
// environment names.
QString echoProgramPath();
// Whether the file `program` carries CAP_NET_RAW as a permitted and
// effective file capability (what the package's setcap gives it). False
// for a missing file and where extended attributes cannot be read.
bool hasRawSocketCapability(const QString &program);

class EchoCheck : public QObject {
    Q_OBJECT
public:
    // Program: the requests go through the echo program (echoProgram).
    enum class Socket { Auto,
                        Raw,
                        Datagram,
                        Program };
    // NotPermitted: neither a raw nor an unprivileged ICMP socket may be
    // opened by this process (a matter of rights, not of the address).
    enum class Outcome { Idle,
                         Running,
                         Answered,
                         Silent,
                         Impossible,
                         Cancelled,
                         NotPermitted };

    struct Settings {
        int replyWaitMs = 400;
        int giveUpMs = 5000;
        int successesNeeded = 2;
        // Auto: the unprivileged datagram socket, else a raw socket (only
        // root may open one), else the echo program.
        Socket socket = Socket::Auto;
        // Empty: echoProgramPath().
        QString echoProgram;
        // Empty: resolveIPv4. The lookup counts against giveUpMs.
        Resolver resolver;
        // Set: no socket is opened; each request goes here instead (false:
        // it could not be sent) and the replies come through receive(), in
        // the form `socket` names (Raw: with the IP header). For running the
        // reply rules where ICMP sockets are not permitted.
        std::function<bool(const QByteArray &request)> transmit;
    };

    explicit EchoCheck(QObject *parent = nullptr);
    ~EchoCheck() override;

    Settings settings;

    static QByteArray payload() { return QByteArrayLiteral("abcdefghijklmnopqrstuvwa"); }

    void start(const QString &host);
    void cancel();
    bool isRunning() const { return m_outcome == Outcome::Running; }

    // 0 no reply yet, 1 the latest request was answered with data, 2 it was not.
    int pingRes() const { return m_pingRes; }
    Outcome outcome() const { return m_outcome; }
    // Why the check could not be made; a fault of no kind while there is none.
    const Fault &fault() const { return m_fault; }
    // The same in the built-in English, empty while there is none.
    QString error() const;
    int requestsSent() const { return m_sent; }
    int successes() const { return m_successes; }
    // The identifier of our requests (the kernel's own on a datagram socket).
    quint16 identifier() const { return m_ident; }

    // One datagram as the socket hands it over, from IPv4 address `from`.
    void receive(const char *data, qsizetype size, quint32 from);

Q_SIGNALS:
    void finished(bool answered);

private:
    struct Lookup;

    void startLookup(const QString &name);
    void lookupDone();
    void abandonLookup();
    void begin(quint32 address);
    bool openSocket();
    bool startProgram(QString *failure);
    void readProgram();
    void programEnded(int exitCode);
    void sendRequest();
    void readReplies();
    void replyTimedOut();
    void requestDone();
    void finish(Outcome outcome);
    void closeSocket();

    int m_fd = -1;
    bool m_raw = false;
    bool m_notPermitted = false; // why the last socket could not be opened
    quint16 m_ident = 0;
    quint32 m_target = 0;
    QString m_host;
    std::shared_ptr<Lookup> m_lookup;
    QSocketNotifier *m_lookupNotifier = nullptr;
    QTimer *m_lookupDeadline;
    int m_pingRes = 0;
    int m_sent = 0;
    int m_successes = 0;
    Outcome m_outcome = Outcome::Idle;
    Fault m_fault;
    QElapsedTimer m_clock;
    QSocketNotifier *m_notifier = nullptr;
    QProcess *m_program = nullptr;
    QByteArray m_programOutput;
    QTimer *m_replyTimer;
};

} // namespace ru
