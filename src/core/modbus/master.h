#pragma once
// A Modbus master in the event loop of the calling thread: RTU or ASCII on a
// serial line with the framing of framing.h, or Modbus TCP. One request at a
// time, each with a timeout and a number of retries; it counts what the line
// gets wrong (garbled frames, answers from another slave). PollCycle runs a
// poll plan's read blocks with it and gathers the values by register.
#include "core/io/result.h"
#include "core/modbus/pollplan.h"
#include "core/modbus/registerlogic.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace ru::modbus {

struct MasterSettings {
    bool tcp = false;
    QString device; // serial
    int baud = 19200;
    Parity parity = Parity::None;
    int dataBits = 8;
    Framing framing = Framing::Rtu;
    QString host = QStringLiteral("127.0.0.1"); // TCP
    quint16 port = 502;
    quint8 slave = 1; // slave address, or TCP unit identifier
    int timeoutMs = 1000;
    int retries = 1; // tries after the first
};

struct Transaction {
    enum Outcome { Answered, // a normal answer or an exception, in `answer`
                   NoAnswer, // every try timed out (garbled or foreign answers count as none)
                   LinkFailed }; // the port or the connection failed; `linkError` says how
    Outcome outcome = NoAnswer;
    QByteArray request; // PDU
    QByteArray answer;  // PDU
    quint8 exception = 0;
    int tries = 0;
    qint64 roundTripMicros = 0; // of the try that was answered
    // What the tries met instead of an answer.
    int garbled = 0;
    int otherSlave = 0;
    quint8 lastOtherSlave = 0;
    QString linkError;
};

struct MasterCounters {
    quint64 requests = 0;
    quint64 answers = 0;
    quint64 exceptions = 0;
    quint64 timeouts = 0; // tries without an answer
    quint64 garbled = 0;  // frames with a wrong checksum, length or header
    quint64 otherSlave = 0;
};

class ModbusMaster : public QObject {
    Q_OBJECT
public:
    explicit ModbusMaster(QObject *parent = nullptr);
    ~ModbusMaster() override;

    // A serial port is opened here (a busy or forbidden port fails at once);
    // a TCP connection is made with the first request.
    Status open(const MasterSettings &settings);
    void close();
    bool isOpen() const;
    bool busy() const;
    const MasterSettings &settings() const { return settings_; }
    const MasterCounters &counters() const { return counters_; }

    // One request PDU; finished() follows, also for a failure.
    void send(const QByteArray &pdu);

signals:
    void finished(const ru::modbus::Transaction &transaction);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    MasterSettings settings_;
    MasterCounters counters_;
};

// Request PDUs of the three functions a plan uses.
QByteArray readRequest(quint16 start, int count, quint8 function = 0x03);
QByteArray writeSingleRequest(quint16 address, quint16 value);
QByteArray writeMultipleRequest(quint16 start, const std::vector<quint16> &values);

// The values of a read answer, when it is one for `count` registers.
std::optional<std::vector<quint16>> readValues(const QByteArray &answer, quint8 function, int count);

struct BlockResult {
    int block = -1; // into the plan
    Transaction transaction;
};

struct CycleResult {
    std::vector<BlockResult> blocks;
    std::map<quint16, quint16> values; // register → value, of the blocks answered
    qint64 micros = 0;                 // the whole cycle, first request to last answer
    qint64 requestMicros = 0;          // the sum of the answered requests' round trips
    bool complete() const;             // every block answered without exception
};

// Runs the read blocks of a plan once per start(), one after the other.
class PollCycle : public QObject {
    Q_OBJECT
public:
    PollCycle(ModbusMaster &master, PollPlan plan, QObject *parent = nullptr);
    const PollPlan &plan() const { return plan_; }
    void start();
    bool running() const { return next_ >= 0; }

signals:
    void cycleDone(const ru::modbus::CycleResult &result);

private:
    void sendNext();
    ModbusMaster &master_;
    PollPlan plan_;
    CycleResult result_;
    QElapsedTimer clock_;
    int next_ = -1;
};

} // namespace ru::modbus
