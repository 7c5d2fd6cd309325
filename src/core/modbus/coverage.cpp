/*
 * Counts how often the requests a VirtualConverter serves reach each read and write row of a slave
 * map. It also records which requests were refused and why, and how often the master repeats the
 * same read, and writes all of it as JSON. attach connects record to requestServed, and each
 * record updates the counters and emits changed. Read rows are found through the map's readIndex,
 * write rows through writeRows_. reportJson combines the counters with the median repeat time from
 * observedCycleMs.
 */
#include "core/modbus/coverage.h"

#include "core/modbus/virtualconverter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ru::modbus {

namespace {

// Only the newest 512 repeat intervals feed the median.
constexpr size_t kIntervalsKept = 512;

// Modbus fields are big-endian: the bytes 0x01 0x2C give 300. Callers check the size first.
quint16 be16(const QByteArray &b, int at) { return quint16((quint8(b[at]) << 8) | quint8(b[at + 1])); }

// A broken frame counts as malformed even when it is addressed to another unit, because frame
// faults are checked before the unit.
std::optional<Refusal> refusalOf(const RequestRecord &r)
{
    if (r.frameFault != FrameFault::None)
        return Refusal::Malformed;
    if (!r.forUs)
        return Refusal::WrongUnit;
    switch (r.answer.reason) {
    case Reason::None: return std::nullopt; // served, or an injected fault: the map refused nothing
    case Reason::Unmapped:
    case Reason::BeyondLastRegister: return Refusal::Hole;
    case Reason::BadQuantity: return Refusal::OverLimit;
    case Reason::UnknownFunction: return Refusal::WrongFunction;
    case Reason::EmptyRequest:
    case Reason::BadLength:
    case Reason::BadByteCount: return Refusal::Malformed;
    }
    return Refusal::Malformed;
}

} // namespace

// These are the keys of the "refused" object in the report; Count gives an empty string.
const char *refusalName(Refusal r)
{
    switch (r) {
    case Refusal::Hole: return "hole";
    case Refusal::OverLimit: return "overLimit";
    case Refusal::WrongFunction: return "wrongFunction";
    case Refusal::WrongUnit: return "wrongUnit";
    case Refusal::Malformed: return "malformed";
    case Refusal::Count: break;
    }
    return "";
}

CoverageRecorder::CoverageRecorder(const SlaveMap &map, QObject *parent)
    : QObject(parent)
    , map_(map)
{
    // record looks read rows up by address, so the index is built here when the map has none.
    if (map_.readIndex.empty())
        map_.buildIndex();
    // Several write rows may share an address, so each address keeps all of its rows, and a write
    // counts for every one of them.
    for (size_t i = 0; i < map_.writeList.size(); ++i)
        writeRows_[map_.writeList[i].address].append(int(i));
    // clear sizes the counters to the row counts before record ever indexes them.
    clear();
}

void CoverageRecorder::attach(VirtualConverter &vc)
{
    // With this as the context object, the connection ends when the recorder is destroyed.
    connect(&vc, &VirtualConverter::requestServed, this, [this](const RequestRecord &r) { record(r); });
}

void CoverageRecorder::clear()
{
    reads_.assign(map_.readList.size(), 0);
    writes_.assign(map_.writeList.size(), 0);
    refusedCount_ = {};
    for (auto &m : refusedRequests_)
        m.clear();
    lastSeen_.clear();
    intervals_.clear();
    requests_ = 0;
    emit changed();
}

void CoverageRecorder::record(const RequestRecord &r)
{
    ++requests_;
    const QByteArray &pdu = r.pdu;
    const quint8 fn = pdu.isEmpty() ? 0 : quint8(pdu[0]);
    if (const auto refusal = refusalOf(r)) {
        RefusedRequest q;
        q.function = fn;
        q.unit = r.address;
        // Start and count are taken only from an intact frame of at least 5 bytes. Function 0x06
        // carries a value in bytes 3 and 4, so it counts as one register.
        if (r.frameFault == FrameFault::None && pdu.size() >= 5) {
            q.start = be16(pdu, 1);
            q.count = fn == 0x06 ? 1 : be16(pdu, 3);
        }
        ++refusedCount_[size_t(*refusal)];
        // Refused requests with the same function, start, count and unit share one tally.
        ++refusedRequests_[size_t(*refusal)][q.key()];
        emit changed();
        return;
    }
    // Exception answers (such as injected faults), empty answers and PDUs too short for a start
    // and a quantity are counted as requests but reach no row.
    if (r.answer.exception || r.answer.pdu.isEmpty() || pdu.size() < 5) {
        emit changed();
        return;
    }
    auto readRange = [&](quint16 start, int count) {
        // The guard stops at the last register: start 65530 with count 10 counts only 6 addresses.
        // A negative index entry means no row.
        for (int i = 0; i < count && start + i < 65536; ++i)
            if (const qint32 row = map_.readIndex[size_t(start + i)]; row >= 0)
                ++reads_[size_t(row)];
    };
    auto writeRange = [&](quint16 start, int count) {
        for (int i = 0; i < count && start + i < 65536; ++i)
            for (int row : writeRows_.value(quint16(start + i)))
                ++writes_[size_t(row)];
    };
    const quint16 start = be16(pdu, 1);
    switch (fn) {
    case 0x03:
    case 0x04: {
        readRange(start, be16(pdu, 3));
        // The master's cycle: how long until it asks the same again.
        const auto key = std::tuple(fn, start, be16(pdu, 3));
        if (auto it = lastSeen_.find(key); it != lastSeen_.end()) {
            intervals_.push_back(r.timeMs - it->second);
            if (intervals_.size() > kIntervalsKept)
                intervals_.pop_front();
            it->second = r.timeMs;
        } else {
            lastSeen_.emplace(key, r.timeMs);
        }
        break;
    }
    case 0x06: writeRange(start, 1); break;
    case 0x10: writeRange(start, be16(pdu, 3)); break;
    case 0x17:
        // 0x17 carries the write start and quantity in bytes 5 to 8, so 10 bytes are needed; its
        // reads do not feed the cycle.
        if (pdu.size() >= 10) {
            writeRange(be16(pdu, 5), be16(pdu, 7));
            readRange(start, be16(pdu, 3));
        }
        break;
    default: break;
    }
    emit changed();
}

double CoverageRecorder::observedCycleMs() const
{
    // -1 means no read has been repeated yet; the report writes it as null.
    if (intervals_.empty())
        return -1;
    std::vector<qint64> v(intervals_.begin(), intervals_.end());
    // Working on a copy leaves intervals_ untouched. Index size/2 gives the upper middle value for
    // an even count: 100, 120, 500, 900 gives 500.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return double(v[v.size() / 2]);
}

QByteArray CoverageRecorder::reportJson(const PollPlan &plan) const
{
    auto rows = [](const std::vector<MapRow> &list, const std::vector<quint64> &counts, QJsonArray &all, QJsonArray &never) {
        for (size_t i = 0; i < list.size(); ++i) {
            // Report rows are numbered from 1, while the counters start at 0.
            const QJsonObject o{{QStringLiteral("row"), int(i + 1)},
                                {QStringLiteral("address"), int(list[i].address)},
                                {QStringLiteral("reference"), conventionalReference(list[i].address)},
                                {QStringLiteral("mnemonic"), list[i].mnemonic},
                                {QStringLiteral("count"), qint64(counts[i])}};
            all.append(o);
            if (counts[i] == 0)
                never.append(o);
        }
    };
    QJsonArray reads, neverRead, writes, neverWritten;
    rows(map_.readList, reads_, reads, neverRead);
    rows(map_.writeList, writes_, writes, neverWritten);
    QJsonObject refused;
    // Every refusal kind is written, even with a count of 0 and an empty list.
    for (int k = 0; k < int(Refusal::Count); ++k) {
        QJsonArray requests;
        for (const auto &[key, times] : refusedRequests_[size_t(k)]) {
            const auto &[function, start, count, unit] = key;
            requests.append(QJsonObject{{QStringLiteral("function"), int(function)},
                                        {QStringLiteral("start"), int(start)},
                                        {QStringLiteral("count"), int(count)},
                                        {QStringLiteral("unit"), int(unit)},
                                        {QStringLiteral("times"), qint64(times)}});
        }
        refused.insert(QLatin1String(refusalName(Refusal(k))),
                       QJsonObject{{QStringLiteral("count"), qint64(refusedCount_[size_t(k)])}, {QStringLiteral("requests"), requests}});
    }
    const double cycle = observedCycleMs();
    // floorMs rounds readMicros to whole units before dividing, so 12345.6 gives 12.346.
    const QJsonObject doc{
        {QStringLiteral("requests"), qint64(requests_)},
        {QStringLiteral("reads"), reads},
        {QStringLiteral("writes"), writes},
        {QStringLiteral("neverRead"), neverRead},
        {QStringLiteral("neverWritten"), neverWritten},
        {QStringLiteral("refused"), refused},
        {QStringLiteral("cycle"), QJsonObject{{QStringLiteral("observedMs"), cycle < 0 ? QJsonValue() : QJsonValue(cycle)},
                                              {QStringLiteral("floorMs"), std::round(plan.readMicros) / 1000.0}}},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

} // namespace ru::modbus
