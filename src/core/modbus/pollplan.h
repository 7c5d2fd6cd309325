#pragma once
// What a Modbus master must ask to cover a map: the fewest legal requests
// (03 blocks of the read list, 16 or 06 blocks of the write list), the time
// the converter's serial line needs to carry them, and the tag list a SCADA
// or a poll tool is configured from. Pure: a map in, the plan out.
#include "core/access/maplist.h"
#include "core/modbus/registerlogic.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace ru::modbus {

inline constexpr int kMaxReadBlock = 125;  // registers of one 03 or 04
inline constexpr int kMaxWriteBlock = 123; // registers of one 16

// The line a plan is timed on: the configured baud rate, parity and framing;
// the converter's serial lines use one stop bit.
struct PlanLineTiming {
    Framing framing = Framing::Rtu;
    int baud = 0;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;

    double characterMicros() const; // start, data, parity and stop bits
    // RTU: the 3.5 characters that end a frame (1,750 µs above 19,200
    // bit/s); ASCII frames end in CR LF and need no silence.
    double silenceMicros() const;
    // Characters on the line of one frame carrying `pdu` bytes.
    int frameCharacters(int pdu) const;
};

struct PlanBlock {
    MapList list = MapList::Read;
    quint8 function = 0x03; // 03 reads; 16, or 06 for one register, writes
    quint16 start = 0;
    int count = 0;
    int requestCharacters = 0; // on the serial line, framing included
    int answerCharacters = 0;
    double lineMicros = 0; // both frames and the silences after them
};

struct PollPlan {
    PlanLineTiming line;
    std::vector<PlanBlock> blocks; // the read blocks by address, then the write blocks
    int readBlocks = 0;
    double readMicros = 0;
    double writeMicros = 0;
    // The physical floor of one poll cycle: every block once, back to back,
    // with a slave that answers at once.
    double cycleMicros() const { return readMicros + writeMicros; }
    // The index of the block holding `address` of `list`, or -1.
    int blockOf(MapList list, quint16 address) const;
};

PollPlan makePollPlan(const SlaveMap &map);
// "03: 100–124" as a block is named in messages (1-based number before it
// is the caller's).
QString blockSpan(const PlanBlock &block);

// The conventional 1-based reference: 4xxxx (holding registers, 03/06/16)
// or 3xxxx (input registers, 04), six digits from register 9,999 on.
QString conventionalReference(quint16 address, bool inputRegister = false);

// One register the converter serves, as a SCADA tag.
struct Tag {
    QString name; // from the mnemonic: letters, digits and _, unique, never empty
    MapList list = MapList::Read;
    quint16 address = 0;
    QString mnemonic;
    QList<quint16> high, low; // DeviceNet bytes behind each byte (0: none); a write register may have several rows
    int block = -1;           // index into PollPlan::blocks
};

std::vector<Tag> makeTags(const SlaveMap &map, const PollPlan &plan);
// A tag name from a mnemonic: accents dropped, every other character not a
// letter, digit or _ made _, runs of _ joined; "R100"/"W100" when nothing
// is left; a leading digit gets a _ before it.
QString tagName(const QString &mnemonic, MapList list, quint16 address);

// The tag list as CSV, quoted as the map's export is (every field, an
// apostrophe before a text a spreadsheet would run as a formula), CR LF,
// with a byte-order mark when asked.
QByteArray tagsCsv(const std::vector<Tag> &tags, const PollPlan &plan, bool byteOrderMark);
QStringList tagsCsvHeader();
// The functions, access and type columns of a tag, as the CSV and JSON give them.
QString tagFunctions(const Tag &tag);
QString tagAccess(const Tag &tag);
QString byteNumbers(const QList<quint16> &bytes);

// One mbpoll command per block for the serial line of `map` on `device`;
// write blocks are given as comments with a VALUE per register, so that a
// pasted script never writes by accident. Empty when the framing is ASCII,
// which mbpoll does not speak.
QStringList mbpollCommands(const SlaveMap &map, const PollPlan &plan, const QString &device);

} // namespace ru::modbus
