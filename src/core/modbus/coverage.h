#pragma once
// What a master did with the virtual converter: for every row of the map the
// reads and writes it was served, the requests refused by kind, and the
// master's own cycle as the repeats of its requests show it. Fed with the
// converter's request records, so it sees exactly what was answered.
#include "core/modbus/pollplan.h"
#include "core/modbus/registerlogic.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <array>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

namespace ru::modbus {

class VirtualConverter;
struct RequestRecord;

enum class Refusal { Hole,          // a register of the request in no list that serves it (02)
                     OverLimit,     // a quantity past what one request may carry (03)
                     WrongFunction, // a function the converter does not serve (01)
                     WrongUnit,     // another slave address or unit identifier: not answered
                     Malformed,     // a broken frame or a request of the wrong length
                     Count };
const char *refusalName(Refusal r); // "hole", "overLimit", ... as the report names them

struct RefusedRequest {
    quint8 function = 0;
    quint16 start = 0;
    quint16 count = 0;
    quint8 unit = 0;
    auto key() const { return std::tuple(function, start, count, unit); }
};

class CoverageRecorder : public QObject {
    Q_OBJECT
public:
    explicit CoverageRecorder(const SlaveMap &map, QObject *parent = nullptr);
    // Records every request `vc` serves from now on.
    void attach(VirtualConverter &vc);
    void record(const RequestRecord &r);
    void clear();

    const std::vector<quint64> &reads() const { return reads_; }   // by read-list row
    const std::vector<quint64> &writes() const { return writes_; } // by write-list row
    quint64 refused(Refusal r) const { return refusedCount_[size_t(r)]; }
    // Each refused request once, with how often it came.
    const std::map<std::tuple<quint8, quint16, quint16, quint8>, quint64> &refusedRequests(Refusal r) const
    {
        return refusedRequests_[size_t(r)];
    }
    quint64 requests() const { return requests_; }
    // The master's cycle: the median time between two of the same read
    // request; negative until a request has come twice.
    double observedCycleMs() const;
    const SlaveMap &map() const { return map_; }

    // The whole report as JSON, with the plan's floor beside the cycle.
    QByteArray reportJson(const PollPlan &plan) const;

signals:
    void changed();

private:
    SlaveMap map_;
    QHash<quint16, QList<int>> writeRows_; // register → every write-list row holding it
    std::vector<quint64> reads_, writes_;
    std::array<quint64, size_t(Refusal::Count)> refusedCount_{};
    std::array<std::map<std::tuple<quint8, quint16, quint16, quint8>, quint64>, size_t(Refusal::Count)> refusedRequests_;
    std::map<std::tuple<quint8, quint16, quint16>, qint64> lastSeen_;
    std::deque<qint64> intervals_; // the latest, a bounded number
    quint64 requests_ = 0;
};

} // namespace ru::modbus
