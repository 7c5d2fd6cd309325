// The virtual converter's request path: framing and the register logic,
// with a small map that has every kind of row (a byte 0, a byte past the
// count, one register in both lists, one register twice).
#include "core/modbus/framing.h"
#include "core/modbus/registerlogic.h"
#include "words/modbuswords.h"
#include "core/lang/stringtable.h"

#include <QByteArray>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using namespace ru::modbus;

// Built once and shared by the three describe calls.
const ru::StringTable &builtinEnglish()
{
    static const ru::StringTable table = [] {
        ru::StringTable t;
        t.reset();
        return t;
    }();
    return table;
}

// Six input bytes and four output bytes; buildIndex runs after both lists are set and before any
// request sees the map.
const SlaveMap &fixtureMap()
{
    static const SlaveMap map = [] {
        SlaveMap m;
        m.inputBytes = 6;
        m.outputBytes = 4;
        m.readList = {{0, 1, 2, {}}, {1, 0, 3, {}}, {2, 7, 4, {}}, {100, 5, 6, {}}, {65535, 1, 1, {}}};
        m.writeList = {{100, 1, 2, {}}, {101, 0, 3, {}}, {101, 4, 0, {}}, {102, 9, 1, {}}, {65535, 2, 2, {}}};
        m.buildIndex();
        return m;
    }();
    return map;
}

// A failed check traps, which the fuzzer records as a crash.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Whatever the request, the state keeps the map's sizes, and an empty PDU gets an empty answer. A
// refusal is two bytes, the function code with the high bit set and then the exception code, and
// it writes nothing; so function 3 refused answers 0x83 followed by the code. Any other answer
// repeats the function code.
void serveOne(SlaveState &state, const QByteArray &pdu, const Options &o)
{
    const Answer a = handleRequest(fixtureMap(), state, pdu, o);
    check(state.inputs.size() == 6 && state.outputs.size() == 4);
    if (pdu.isEmpty()) {
        check(a.pdu.isEmpty());
        return;
    }
    check(!a.pdu.isEmpty() && a.pdu.size() <= kMaxPdu);
    if (a.exception) {
        check(a.pdu.size() == 2 && quint8(a.pdu[0]) == (quint8(pdu[0]) | 0x80) && quint8(a.pdu[1]) == a.exception);
        check(!a.wrote);
    } else {
        check(a.pdu[0] == pdu[0]);
    }
    // The descriptions are thrown away; they need only survive any request.
    describeRequest(pdu, builtinEnglish());
    describeAnswer(a, builtinEnglish());
    describeMapping(fixtureMap(), pdu, builtinEnglish());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Options o;
    // The options and the framing are taken from the end of the input, and the rest is the
    // message.
    o.readBackWrites = in.ConsumeBool();
    const int framing = in.ConsumeIntegralInRange(0, 3);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    SlaveState state;
    state.reset(fixtureMap());
    // Set after reset so that reads return these bytes rather than what reset left.
    state.inputs = QByteArray("\x12\x34\x56\x78\x9a\xbc", 6);

    switch (framing) {
    case 0: // the PDU alone
        serveOne(state, bytes, o);
        break;
    case 1: { // RTU: a frame that parses is rebuilt byte for byte
        const Frame f = parseRtu(bytes);
        if (f.fault == FrameFault::None) {
            check(buildRtu(f.address, f.pdu) == bytes);
            serveOne(state, f.pdu, o);
        }
        break;
    }
    case 2: { // ASCII stream
        AsciiSplitter split;
        split.feed(bytes);
        // At most 1000 pieces, so a splitter that never reports None cannot loop forever.
        for (int guard = 0; guard < 1000; ++guard) {
            const AsciiSplitter::Piece p = split.next();
            if (p.kind == AsciiSplitter::Piece::None)
                break;
            if (p.kind != AsciiSplitter::Piece::Frame)
                continue;
            const Frame f = parseAscii(p.bytes);
            if (f.fault == FrameFault::None) {
                // Only the PDU must survive a rebuild, not the exact bytes.
                check(parseAscii(buildAscii(f.address, f.pdu)).pdu == f.pdu);
                serveOne(state, f.pdu, o);
            }
        }
        break;
    }
    default: { // TCP stream
        QByteArrayView rest = bytes;
        for (;;) {
            // A positive length is one complete frame at the front. The state carries over between
            // frames, so an earlier frame's writes are seen by later ones.
            const qsizetype n = mbapLength(rest);
            if (n <= 0)
                break;
            check(n <= rest.size() && n <= kMbapHeader + kMaxPdu);
            const QByteArrayView frame = rest.first(n);
            rest = rest.sliced(n);
            const Frame f = parseMbap(frame);
            // Another protocol's request is framed by its length, then refused.
            if (f.fault != FrameFault::None)
                continue;
            // A frame that parses is rebuilt byte for byte.
            check(buildMbap(f.transaction, f.address, f.pdu) == frame);
            serveOne(state, f.pdu, o);
        }
        break;
    }
    }
    return 0;
}
