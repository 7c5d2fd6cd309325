#pragma once
// The echo check before an Ethernet update: ICMP echo requests over IPv4
// until the device has answered twice or the time is up. Runs on the event
// loop of the calling thread and can be cancelled at any moment.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;
class QTimer;

namespace ru {

enum class HostKind { Address, Name, Invalid };

// How a host text is taken: a numeric IPv4 address (four decimal parts are
// read as decimal even with leading zeros; other numeric forms as the classic
// resolver reads them), a host name to resolve, or neither. A numeric-looking
// text that is no address is never sent to a name server.
HostKind classifyHost(const QString &text, quint32 *address = nullptr);

class EchoCheck : public QObject {
    Q_OBJECT
public:
    enum class Socket { Auto, Raw, Datagram };
    // NotPermitted: neither a raw nor an unprivileged ICMP socket may be
    // opened by this process (a matter of rights, not of the address).
    enum class Outcome { Idle, Running, Answered, Silent, Impossible, Cancelled, NotPermitted };

    struct Settings {
        int replyWaitMs = 400;
        int giveUpMs = 5000;
        int successesNeeded = 2;
        // Auto: a raw socket, else the unprivileged datagram socket.
        Socket socket = Socket::Auto;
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
    QString error() const { return m_error; }
    int requestsSent() const { return m_sent; }
    int successes() const { return m_successes; }

Q_SIGNALS:
    void finished(bool answered);

private:
    void resolved(const QHostInfo &info);
    void begin(quint32 address);
    bool openSocket();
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
    int m_lookupId = -1;
    int m_pingRes = 0;
    int m_sent = 0;
    int m_successes = 0;
    Outcome m_outcome = Outcome::Idle;
    QString m_error;
    QElapsedTimer m_clock;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_replyTimer;
};

} // namespace ru
