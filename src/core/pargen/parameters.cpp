/*
 * Builds one constant table of the 23 ParGen parameters from small constexpr helpers, and serves
 * it in three orders: file order as written, window order sorted once by windowOrder, and bank.bin
 * order holding only the rows that have a bank1At. Each row stores member pointers into ParGen, so
 * encoded, decode and fails reach the one member that matches the row's kind. The lookups find a
 * row by element name, by member or by fault message. The ParGen constructor walks the same table
 * to set every member from its default text. A static_assert checks at compile time that the
 * window orders are a permutation of 0..22.
 */
#include "core/pargen/parameters.h"

#include "core/lang/texts.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ru {

// A List parameter stores an item's position in these lists, so reordering or inserting items
// changes what existing files mean.
QStringList hardwareTypeItems() { return {QStringLiteral("ZO40517-R1"), QStringLiteral("ZO40517-R2")}; }
// Ser_Baud's default text "7" selects position 7 here, "115200".
QStringList serialBaudItems()
{
    return {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}
// Ser_Par goes through withItemTexts, so the window shows texts from ParityNone on rather than
// these strings, which stay the stored product data.
QStringList parityItems() { return {QStringLiteral("NONE"), QStringLiteral("EVEN"), QStringLiteral("ODD")}; }
// Ser_Type's default "1" selects "RS485 / RS422".
QStringList serialInterfaceItems() { return {QStringLiteral("RS232"), QStringLiteral("RS485 / RS422")}; }
QStringList serialProtocolItems()
{
    return {QStringLiteral("Modbus RTU"), QStringLiteral("Modbus ASCII"), QStringLiteral("JBUS"),
            QStringLiteral("Binary"), QStringLiteral("ASCII")};
}
// DN_Baud's default "2" selects "500K".
QStringList deviceNetBaudItems() { return {QStringLiteral("125K"), QStringLiteral("250K"), QStringLiteral("500K")}; }

namespace {

// The columns of one row, grouped so that a row of the table reads as one
// line: how the window shows it, and how a text is checked.
struct Window {
    // Place in the window order; across kParameters these must cover 0..size-1 exactly once, which
    // the static_assert below enforces.
    int order;
    int group;
    int label;
    const char *control;
    const char *caption = nullptr;
    // 1..4 for a byte field of an IP, subnet or gateway row, 0 otherwise; hint is a tool-tip
    // message number, 0 for none.
    int byte = 0;
    int hint = 0;
};

// Range low..high for a Text parameter; a zero message means no check at all, because fails()
// returns false for it.
struct Check {
    int low;
    int high;
    int message;
    // When set, the check runs only while this ParGen flag is true.
    bool ParGen::*onlyWhen = nullptr;
};

// The defaults describe a value that bank.bin does not hold (bank1At -1) and that is not strict.
struct Bank {
    BankValue value = BankValue::None;
    int bank1At = -1;
    int bank1Width = 0;
    bool strict = false;
};

// A strict byte of bank.bin, read at `at`, also in bank2.bin.
constexpr Bank strictByte(BankValue v, int at) { return {v, at, 1, true}; }
// A two-byte strict value, so the next offset is two higher: DN_NB_IN sits at 7 and DN_NB_OUT at
// 9.
constexpr Bank strictWord(BankValue v, int at) { return {v, at, 2, true}; }

// Copies the window and bank columns onto a row whose kind-specific columns are already set, so
// list, text and flag each fill only their own columns.
constexpr ParGenParameter withWindow(ParGenParameter p, const Window &w, const Bank &b)
{
    p.bank = b.value;
    p.bank1At = b.bank1At;
    p.bank1Width = b.bank1Width;
    p.bank1Strict = b.strict;
    p.windowOrder = w.order;
    p.groupMessage = w.group;
    p.labelMessage = w.label;
    p.control = w.control;
    p.caption = w.caption;
    p.byte = w.byte;
    p.hintMessage = w.hint;
    return p;
}

// p is value-initialized, so the text and flag pointers, itemText, the check columns and onlyWhen
// start at null or zero; a List row therefore never fails a check.
constexpr ParGenParameter list(const char *element, int ParGen::*m, const char16_t *def, QStringList (*items)(),
                               const Window &w, const Bank &b)
{
    ParGenParameter p{};
    p.element = element;
    p.kind = ParameterKind::List;
    p.list = m;
    p.defaultText = def;
    p.items = items;
    return withWindow(p, w, b);
}

// Items that are words rather than names have texts of their own.
constexpr ParGenParameter withItemTexts(ParGenParameter p, int first)
{
    // itemPhrases shows item i as text number first + i, so the string table needs one text per
    // item in consecutive numbers.
    p.itemText = first;
    return p;
}

// Only Text rows carry a range and fault message. The default must still be integer text, because
// compileFallback parses it.
constexpr ParGenParameter text(const char *element, QString ParGen::*m, const char16_t *def, const Check &c,
                               const Window &w, const Bank &b)
{
    ParGenParameter p{};
    p.element = element;
    p.kind = ParameterKind::Text;
    p.text = m;
    p.defaultText = def;
    p.low = c.low;
    p.high = c.high;
    p.faultMessage = c.message;
    p.onlyWhen = c.onlyWhen;
    return withWindow(p, w, b);
}

// No check columns, so a Flag row never fails; decode sets it only for exactly "1", so the default
// "0" gives false.
constexpr ParGenParameter flag(const char *element, bool ParGen::*m, const char16_t *def, const Window &w,
                               const Bank &b)
{
    ParGenParameter p{};
    p.element = element;
    p.kind = ParameterKind::Flag;
    p.flag = m;
    p.defaultText = def;
    return withWindow(p, w, b);
}

using namespace Text;
// Eth_EN_GAT's member serves both as the flag row's value and as onlyWhen for the four gateway
// bytes, so their checks are skipped while it is false.
constexpr auto gateway = &ParGen::Eth_EN_GAT;

// File order. The window's order is the first number of each Window.
constexpr std::array<ParGenParameter, 23> kParameters = {{
    list("Device_Type", &ParGen::Device_Type, u"0", hardwareTypeItems,
         {0, HardwareGroup, HardwareDevice, "CB_Hard_Type", "L_Hard_Type"},
         {BankValue::HardwareType, 11, 1, false}),
    list("Ser_Baud", &ParGen::Ser_Baud, u"7", serialBaudItems,
         {2, ModbusSlaveGroup, ModbusBaudRate, "CB_Baud_Modbus_Slave", "L_Modbus_Slave_Baud"},
         strictByte(BankValue::SerialBaud, 0)),
    withItemTexts(list("Ser_Par", &ParGen::Ser_Par, u"0", parityItems,
                       {3, ModbusSlaveGroup, ModbusParity, "CB_Par_Modbus_Slave", "L_Modbus_Slave_Parity"},
                       strictByte(BankValue::SerialParity, 1)),
                  ParityNone),
    text("Ser_ID", &ParGen::Ser_ID, u"1", {1, 247, ModbusIdFault},
         {4, ModbusSlaveGroup, ModbusDeviceId, "E_ID_Modbus_Slave", "L_Modbus_Slave_ID_Dev"},
         strictByte(BankValue::ModbusId, 2)),
    list("Ser_Type", &ParGen::Ser_Type, u"1", serialInterfaceItems,
         {1, ModbusSlaveGroup, ModbusSerial, "CB_Serial_Modbus_Slave", "L_Modbus_Slave_Serial"},
         strictByte(BankValue::SerialInterface, 3)),
    list("Ser_Prot", &ParGen::Ser_Prot, u"0", serialProtocolItems,
         {5, ModbusSlaveGroup, ModbusProtocol, "CB_Protocol_Modbus_Slave", "L_Modbus_Slave_Protocol"},
         strictByte(BankValue::SerialProtocol, 4)),
    text("DN_ID", &ParGen::DN_ID, u"1", {0, 63, DeviceNetIdFault},
         {6, DeviceNetSlaveGroup, DeviceNetDeviceId, "E_ID_DNET_Slave", "L_DNET_Slave_ID_Dev"},
         strictByte(BankValue::DeviceNetId, 5)),
    list("DN_Baud", &ParGen::DN_Baud, u"2", deviceNetBaudItems,
         {7, DeviceNetSlaveGroup, DeviceNetBaudRate, "CB_Baud_DNET_Slave", "L_DNET_Slave_Baud"},
         strictByte(BankValue::DeviceNetBaud, 6)),
    text("DN_NB_IN", &ParGen::DN_NB_IN, u"455", {0, 455, DeviceNetBytesInFault},
         {8, DeviceNetSlaveGroup, DeviceNetBytesIn, "E_NB_IN_DNET_Slave", "L_DNET_Slave_NByteIn"},
         strictWord(BankValue::DeviceNetBytesIn, 7)),
    text("DN_NB_OUT", &ParGen::DN_NB_OUT, u"455", {0, 455, DeviceNetBytesOutFault},
         {9, DeviceNetSlaveGroup, DeviceNetBytesOut, "E_NB_OUT_DNET_Slave", "L_DNET_Slave_NByteOut"},
         strictWord(BankValue::DeviceNetBytesOut, 9)),
    text("Eth_IP1", &ParGen::Eth_IP1, u"192", {0, 255, IpByte1Fault},
         {10, EthernetGroup, IpAddress, "E_Eth_IP1", "L_Eth_IP", 1, IpByte1Hint},
         {BankValue::IpAddress}),
    text("Eth_IP2", &ParGen::Eth_IP2, u"168", {0, 255, IpByte2Fault},
         {11, EthernetGroup, IpAddress, "E_Eth_IP2", nullptr, 2, IpByte2Hint},
         {BankValue::IpAddress}),
    text("Eth_IP3", &ParGen::Eth_IP3, u"0", {0, 255, IpByte3Fault},
         {12, EthernetGroup, IpAddress, "E_Eth_IP3", nullptr, 3, IpByte3Hint},
         {BankValue::IpAddress}),
    text("Eth_IP4", &ParGen::Eth_IP4, u"10", {0, 255, IpByte4Fault},
         {13, EthernetGroup, IpAddress, "E_Eth_IP4", nullptr, 4, IpByte4Hint},
         {BankValue::IpAddress}),
    text("Eth_SUB1", &ParGen::Eth_SUB1, u"255", {0, 255, SubnetByte1Fault},
         {14, EthernetGroup, SubnetMask, "E_Eth_SM1", "L_Eth_SM", 1, SubnetByte1Hint},
         {BankValue::SubnetMask}),
    text("Eth_SUB2", &ParGen::Eth_SUB2, u"255", {0, 255, SubnetByte2Fault},
         {15, EthernetGroup, SubnetMask, "E_Eth_SM2", nullptr, 2, SubnetByte2Hint},
         {BankValue::SubnetMask}),
    text("Eth_SUB3", &ParGen::Eth_SUB3, u"255", {0, 255, SubnetByte3Fault},
         {16, EthernetGroup, SubnetMask, "E_Eth_SM3", nullptr, 3, SubnetByte3Hint},
         {BankValue::SubnetMask}),
    text("Eth_SUB4", &ParGen::Eth_SUB4, u"0", {0, 255, SubnetByte4Fault},
         {17, EthernetGroup, SubnetMask, "E_Eth_SM4", nullptr, 4, SubnetByte4Hint},
         {BankValue::SubnetMask}),
    // The gateway's bytes are not checked while it is off: they are not
    // used then, whatever they hold.
    text("Eth_GAT1", &ParGen::Eth_GAT1, u"192", {0, 255, GatewayByte1Fault, gateway},
         {19, EthernetGroup, Gateway, "E_Eth_GAT1", nullptr, 1, GatewayByte1Hint},
         {BankValue::Gateway}),
    text("Eth_GAT2", &ParGen::Eth_GAT2, u"168", {0, 255, GatewayByte2Fault, gateway},
         {20, EthernetGroup, Gateway, "E_Eth_GAT2", nullptr, 2, GatewayByte2Hint},
         {BankValue::Gateway}),
    text("Eth_GAT3", &ParGen::Eth_GAT3, u"0", {0, 255, GatewayByte3Fault, gateway},
         {21, EthernetGroup, Gateway, "E_Eth_GAT3", nullptr, 3, GatewayByte3Hint},
         {BankValue::Gateway}),
    text("Eth_GAT4", &ParGen::Eth_GAT4, u"1", {0, 255, GatewayByte4Fault, gateway},
         {22, EthernetGroup, Gateway, "E_Eth_GAT4", nullptr, 4, GatewayByte4Hint},
         {BankValue::Gateway}),
    // The check box carries its caption itself.
    flag("Eth_EN_GAT", gateway, u"0", {18, EthernetGroup, Gateway, "CB_Eth_EN_GAT", nullptr, 0, GatewayEnableHint},
         {BankValue::GatewayEnable}),
}};

// Returns false for an order outside 0..size-1 or one already seen. The Ethernet rows use 10..22,
// with the enable flag at 18 between the subnet bytes (14..17) and the gateway bytes (19..22).
constexpr bool windowOrderIsAPermutation()
{
    std::array<bool, kParameters.size()> seen{};
    for (const ParGenParameter &p : kParameters) {
        if (p.windowOrder < 0 || p.windowOrder >= int(seen.size()) || seen[p.windowOrder])
            return false;
        seen[p.windowOrder] = true;
    }
    return true;
}
// Stops the build when a row is added or edited without keeping the window orders a permutation.
static_assert(windowOrderIsAPermutation());

} // namespace

// A List writes its position in decimal, so no chosen item (-1) is written as "-1"; a Flag leaves
// the switch and writes "1" or "0".
QString ParGenParameter::encoded(const ParGen &v) const
{
    switch (kind) {
    case ParameterKind::List:
        return QString::number(v.*list);
    case ParameterKind::Text:
        return v.*text;
    case ParameterKind::Flag:
        break;
    }
    return v.*flag ? QStringLiteral("1") : QStringLiteral("0");
}

// A List keeps its current value when the text is not an integer, so reading over a fresh ParGen
// leaves the default. A Text is stored as typed. A Flag is true only for exactly "1", so "true" or
// " 1" give false.
void ParGenParameter::decode(ParGen &v, const QString &t) const
{
    switch (kind) {
    case ParameterKind::List:
        v.*list = intTextOr(t, v.*list);
        return;
    case ParameterKind::Text:
        v.*text = t;
        return;
    case ParameterKind::Flag:
        v.*flag = t == QLatin1String("1");
        return;
    }
}

// Only Text rows that have a nonzero fault message are checked; List and Flag rows always pass.
bool ParGenParameter::fails(const ParGen &v) const
{
    if (kind != ParameterKind::Text || faultMessage == 0)
        return false;
    if (onlyWhen && !(v.*onlyWhen))
        return false;
    // Not a number counts as -1, below every range.
    const qint32 n = intTextOr(v.*text, -1);
    // Example: Ser_ID "248" gives 248 > 247 and fails with ModbusIdFault; DN_ID "0" passes, since
    // its range starts at 0.
    return n < low || n > high;
}

// Parses the row's default text as an integer; Eth_IP1's "192" gives 192.
qint32 ParGenParameter::compileFallback() const
{
    return *parseIntText(QStringView(defaultText));
}

// Built on the first call from the rows with bank1At >= 0, sorted by that offset: Ser_Baud at 0
// through DN_NB_OUT at 9, then Device_Type at 11. The function-local static lives for the whole
// program, so the span stays valid.
std::span<const ParGenParameter> parGenParametersInBank1Order()
{
    static const std::vector<ParGenParameter> inBank = [] {
        std::vector<ParGenParameter> r;
        for (const ParGenParameter &p : kParameters) {
            if (p.bank1At >= 0)
                r.push_back(p);
        }
        std::sort(r.begin(), r.end(),
                  [](const ParGenParameter &a, const ParGenParameter &b) { return a.bank1At < b.bank1At; });
        return r;
    }();
    return inBank;
}

// A row without items gives an empty list. With itemText set, item i is shown as phrase itemText +
// i; otherwise the item string itself is shown as a name.
QList<Phrase> ParGenParameter::itemPhrases() const
{
    const QStringList listed = items ? items() : QStringList();
    QList<Phrase> shown;
    shown.reserve(listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i)
        shown << (itemText > 0 ? Phrase(itemText + int(i)) : Phrase::name(listed[i]));
    return shown;
}

// The span refers to the constexpr table itself, so the addresses of its rows are the ones
// parGenParameter and parGenParameterOf return.
std::span<const ParGenParameter> parGenParameters()
{
    return kParameters;
}

// A copy of the table, sorted once by windowOrder. The orders are distinct, so the unstable sort
// has only one result. These rows are copies, so their addresses differ from those in
// parGenParameters().
std::span<const ParGenParameter> parGenParametersInWindowOrder()
{
    static const std::array<ParGenParameter, kParameters.size()> shown = [] {
        std::array<ParGenParameter, kParameters.size()> r = kParameters;
        std::sort(r.begin(), r.end(),
                  [](const ParGenParameter &a, const ParGenParameter &b) { return a.windowOrder < b.windowOrder; });
        return r;
    }();
    return shown;
}

// Linear search for the exact element name; returns a pointer into the table, or null for an
// unknown name.
const ParGenParameter *parGenParameter(QAnyStringView element)
{
    for (const ParGenParameter &p : kParameters) {
        if (QAnyStringView::equal(QLatin1String(p.element), element))
            return &p;
    }
    return nullptr;
}

namespace {

// Finds the row whose kind-specific column equals value. Rows of other kinds hold null in that
// column, so they never match a real member.
template <typename T>
const ParGenParameter &holding(T ParGen::*value, T ParGen::*ParGenParameter::*column)
{
    for (const ParGenParameter &p : kParameters) {
        if (p.*column == value)
            return p;
    }
    Q_UNREACHABLE(); // every member of ParGen has its row
    return kParameters.front();
}

} // namespace

// The type of the member pointer picks the overload, and so whether the list, text or flag column
// is searched.
const ParGenParameter &parGenParameterOf(int ParGen::*value)
{
    return holding(value, &ParGenParameter::list);
}

const ParGenParameter &parGenParameterOf(QString ParGen::*value)
{
    return holding(value, &ParGenParameter::text);
}

const ParGenParameter &parGenParameterOf(bool ParGen::*value)
{
    return holding(value, &ParGenParameter::flag);
}

// Zero is refused first because List and Flag rows hold faultMessage 0 and would otherwise match;
// otherwise the first row in file order with that message is returned.
const ParGenParameter *parGenParameterOfFault(int message)
{
    if (message == 0)
        return nullptr;
    for (const ParGenParameter &p : kParameters) {
        if (p.faultMessage == message)
            return &p;
    }
    return nullptr;
}

// List members are parsed directly, because decode would fall back to the member's own, still
// unset, value; text and flag members go through decode.
ParGen::ParGen()
{
    for (const ParGenParameter &p : kParameters) {
        // The table's literals live as long as the program: no copy.
        const QString def = QString::fromRawData(reinterpret_cast<const QChar *>(p.defaultText),
                                                 qsizetype(std::char_traits<char16_t>::length(p.defaultText)));
        if (p.kind == ParameterKind::List)
            this->*p.list = *parseIntText(def);
        else
            p.decode(*this, def);
    }
}

} // namespace ru
