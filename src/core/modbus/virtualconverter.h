#pragma once
// The virtual converter: serves a SlaveMap as the converter's Modbus slave on
// a serial device, on a pseudo-terminal it creates, or on Modbus TCP, all in
// the event loop of the calling thread. Requests are answered by
// handleRequest(); faults can be injected into the answers.
#include "core/io/result.h"
#include "core/modbus/framing.h"
#include "core/modbus/registerlogic.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <memory>

namespace ru::modbus {

enum class Transport { Serial,
                       Pty,
                       Tcp };

struct ServeSettings {
    Transport transport = Transport::Tcp;
    QString device;                                // Serial: /dev/ttyUSB0
    int baud = 0;                                  // Serial: 0 keeps the configuration's
    std::optional<Parity> parity;                  // Serial: unset keeps the configuration's
    QString link;                                  // Pty: a stable link to the terminal, when wanted
    QString address = QStringLiteral("127.0.0.1"); // Tcp
    quint16 port = 1502;                           // Tcp
    int maxClients = 16;                           // Tcp
    int idleEvictMs = 10000;                       // Tcp: when full, a client silent this long gives way
    bool anyUnit = false;                          // Tcp: answer every unit identifier
    bool gatewayExceptions = false;                // Tcp: other units get exception 0x0B, not silence
    bool lineRate = false;                         // answers paced as the configured line carries them
    int mostWaitingAnswers = 1000;                 // delayed answers one client may have waiting
    Options options;
};

// Each fault works on the next `remaining` requests (-1: until switched off;
// 0: off). Several may be on at once.
// Faults apply to answered requests only: a broadcast is applied as it
// comes and uses none up.
struct FaultPlan {
    enum Kind { Delay,
                NoAnswer,
                ExceptionAnswer,
                BadChecksum,
                WrongAddress,
                WrongFunction, // the answer carries another function code
                Truncated,     // the answer is cut short on the wire
                Disconnect,    // TCP: the connection closes after the answer that brings it to 0
                KindCount };
    int remaining[KindCount] = {};
    int delayMs = 100;
    int delayMaxMs = 0; // above delayMs: a random delay between the two
    quint8 exceptionCode = SlaveDeviceFailure;

    bool any() const;
};
const char *faultName(FaultPlan::Kind kind);

struct RequestRecord {
    qint64 timeMs = 0;                        // since the epoch; a clock read per request costs no time-zone lookup
    QString peer;                             // "serial", "pty" or the TCP client's address
    QByteArray raw;                           // the frame as received
    FrameFault frameFault = FrameFault::None; // dropped, not answered
    quint8 address = 0;
    QByteArray pdu;
    bool forUs = true; // false: another slave's address, ignored
    bool broadcast = false;
    Answer answer;        // what the map answered
    QByteArray sent;      // the frame sent; empty when none
    QStringList injected; // faults applied to this request
};

struct FunctionCount {
    quint64 requests = 0;
    quint64 exceptions = 0;
};

// Why a client was let go, or answers were thrown away.
enum class DropReason { NotModbus,
                        Stalled,
                        NotReading,
                        TooManyWaiting, // more delayed answers than a client may have waiting
                        Fault };        // the disconnect fault

struct Counters {
    std::map<quint8, FunctionCount> functions;
    quint64 badFrames = 0;    // checksum, framing, length
    quint64 otherAddress = 0; // ignored: another slave's address
    quint64 broadcasts = 0;
    quint64 refusedClients = 0;
    quint64 droppedClients = 0; // closed for garbage, stalling or not reading
    quint64 droppedAnswers = 0; // delayed answers past the bound of a serial line
};

class VirtualConverter : public QObject {
    Q_OBJECT
public:
    explicit VirtualConverter(SlaveMap map, QObject *parent = nullptr);
    ~VirtualConverter() override;

    // Ok when serving; else why not, naming the device, file or port.
    Status start(const ServeSettings &settings);
    void stop();
    bool isRunning() const;
    // The pseudo-terminal's path, the device, or "ADDRESS:PORT".
    QString endpoint() const;
    const ServeSettings &settings() const { return settings_; }

    const SlaveMap &map() const { return map_; }
    const SlaveState &state() const { return state_; }
    const Counters &counters() const { return counters_; }
    Options options() const { return settings_.options; }
    void setOptions(const Options &o) { settings_.options = o; }

    // Byte numbers count from 1.
    bool setInputByte(int number, quint8 value);
    void setReadRow(int row, quint16 value);

    FaultPlan faults() const { return faults_; }
    void setFaults(const FaultPlan &plan);
    // Closes every TCP connection now; returns how many.
    int dropConnections();

signals:
    void requestServed(const ru::modbus::RequestRecord &record);
    void outputsChanged(const QList<int> &numbers);
    void inputsChanged();
    void faultsChanged();
    void countersChanged();
    // `peer` as in RequestRecord; for a serial line, answers were dropped.
    void dropped(const QString &peer, ru::modbus::DropReason why);

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
    SlaveMap map_;
    SlaveState state_;
    ServeSettings settings_;
    Counters counters_;
    FaultPlan faults_;

    // What to do with a request once served.
    struct Outcome {
        QByteArray frame;   // to send; empty: nothing
        qint64 delayNs = 0; // the delay fault's
        bool close = false; // TCP: close the connection after the frame
    };
    // A whole request in, its answer out; `r` records both. `tcp` frames
    // the answer as MBAP with `transaction`.
    Outcome serve(RequestRecord &r, bool tcp, quint16 transaction);
};

} // namespace ru::modbus
