/*
 * Describes the parameter block as a struct whose trailing comments give each field's byte offset,
 * and forEachParameterField as the one list that fixes which field comes after which. The writer
 * and reader in parameterblock.cpp walk that list, so the file layout follows from the order of
 * calls and the field types, not from the compiler's struct packing. A new field needs a member, a
 * call in the right place, and the offsets and kParameterBlockSize kept in step.
 */
#pragma once
// The 376-byte parameter block of bank2.bin. Its bytes come from the fields
// one by one, little-endian, in record order; the struct's own memory layout
// never reaches a file.
#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace ru {

// Rows_Out starts at 372 and takes 4 bytes: 372 + 4 = 376.
inline constexpr int kParameterBlockSize = 376;

// Every field starts at zero; the reserved fields are written as they stand, so a default block
// gives 376 zero bytes.
struct ParameterBlock {
    quint32 DN_Baud_Rate = 0;               // 0
    quint32 DN_Baud_Rate_2 = 0;             // 4
    quint32 Reserved_8 = 0;                 // 8
    quint32 Serial_Baud_Rate = 0;           // 12
    quint16 Serial_Data_Bits = 0;           // 16
    quint16 Serial_Parity = 0;              // 18: 0 none, 1 odd, 2 even
    quint32 Reserved_20 = 0;                // 20
    quint32 Modbus_ID = 0;                  // 24
    quint32 DeviceNet_ID = 0;               // 28
    quint32 Reserved_32 = 0;                // 32
    quint32 Reserved_36 = 0;                // 36
    std::array<quint8, 4> IP_Address{};     // 40, first octet first
    std::array<quint8, 4> Subnet_Mask{};    // 44
    std::array<quint8, 4> Gateway{};        // 48
    quint16 Eth_Port_1 = 0;                 // 52
    quint16 Eth_Port_2 = 0;                 // 54
    quint16 Eth_Port_3 = 0;                 // 56
    quint16 Eth_Port_4 = 0;                 // 58
    quint32 Serial2_Baud_Rate = 0;          // 60
    quint16 Serial2_Data_Bits = 0;          // 64
    quint16 Serial2_Parity = 0;             // 66
    quint32 Reserved_68 = 0;                // 68
    quint32 Reserved_72 = 0;                // 72
    quint32 Reserved_76 = 0;                // 76
    // Sixteen bytes, 80 to 95, so the single byte at 96 follows.
    std::array<quint8, 16> Reserved_80{};   // 80
    quint8 Reserved_96 = 0;                 // 96
    // Both bits set, an RS232 port with ASCII framing, gives 0x03.
    quint8 Serial_Flags = 0;                // 97: bit 0 RS232, bit 1 ASCII framing
    std::array<quint8, 2> Reserved_98{};    // 98
    std::array<quint8, 4> Reserved_100{};   // 100
    quint16 Reserved_104 = 0;               // 104
    quint16 Reserved_106 = 0;               // 106
    quint32 Reserved_108 = 0;               // 108
    quint32 Reserved_112 = 0;               // 112
    quint32 DN_Bytes_In = 0;                // 116
    quint32 DN_Bytes_Out = 0;               // 120
    quint32 Reserved_124 = 0;               // 124
    std::array<quint8, 4> Reserved_128{};   // 128
    // Fifty-seven words are 228 bytes: 132 + 228 = 360, where Table_In_Address begins.
    std::array<quint32, 57> Reserved_132{}; // 132
    quint32 Table_In_Address = 0;           // 360
    quint32 Table_Out_Address = 0;          // 364
    quint32 Rows_In = 0;                    // 368
    quint32 Rows_Out = 0;                   // 372

    // Compares every field, the reserved ones included.
    bool operator==(const ParameterBlock &) const = default;
};

inline constexpr quint8 kFlagRs232 = 0x01;
inline constexpr quint8 kFlagAscii = 0x02;

// Calls f(name, field) for every field in record order; reserved fields are
// named with a null name.
template <typename Block, typename F>
void forEachParameterField(Block &b, F &&f)
{
    // The order of these calls is the byte order of the block; moving one call moves every later
    // field in the file.
    f("DN_Baud_Rate", b.DN_Baud_Rate);
    f("DN_Baud_Rate_2", b.DN_Baud_Rate_2);
    f(nullptr, b.Reserved_8);
    f("Serial_Baud_Rate", b.Serial_Baud_Rate);
    f("Serial_Data_Bits", b.Serial_Data_Bits);
    f("Serial_Parity", b.Serial_Parity);
    f(nullptr, b.Reserved_20);
    f("Modbus_ID", b.Modbus_ID);
    f("DeviceNet_ID", b.DeviceNet_ID);
    f(nullptr, b.Reserved_32);
    f(nullptr, b.Reserved_36);
    f("IP_Address", b.IP_Address);
    f("Subnet_Mask", b.Subnet_Mask);
    f("Gateway", b.Gateway);
    f("Eth_Port_1", b.Eth_Port_1);
    f("Eth_Port_2", b.Eth_Port_2);
    f("Eth_Port_3", b.Eth_Port_3);
    f("Eth_Port_4", b.Eth_Port_4);
    f("Serial2_Baud_Rate", b.Serial2_Baud_Rate);
    f("Serial2_Data_Bits", b.Serial2_Data_Bits);
    f("Serial2_Parity", b.Serial2_Parity);
    f(nullptr, b.Reserved_68);
    f(nullptr, b.Reserved_72);
    f(nullptr, b.Reserved_76);
    f(nullptr, b.Reserved_80);
    f(nullptr, b.Reserved_96);
    f("Serial_Flags", b.Serial_Flags);
    f(nullptr, b.Reserved_98);
    f(nullptr, b.Reserved_100);
    f(nullptr, b.Reserved_104);
    f(nullptr, b.Reserved_106);
    f(nullptr, b.Reserved_108);
    f(nullptr, b.Reserved_112);
    f("DN_Bytes_In", b.DN_Bytes_In);
    f("DN_Bytes_Out", b.DN_Bytes_Out);
    f(nullptr, b.Reserved_124);
    f(nullptr, b.Reserved_128);
    f(nullptr, b.Reserved_132);
    f("Table_In_Address", b.Table_In_Address);
    f("Table_Out_Address", b.Table_Out_Address);
    f("Rows_In", b.Rows_In);
    f("Rows_Out", b.Rows_Out);
}

// The block's 376 bytes, and the block read back from them.
void writeParameterBlock(const ParameterBlock &b, uchar *out);
// `in` must hold at least 376 bytes; nothing is checked at run time.
ParameterBlock readParameterBlock(const uchar *in);

} // namespace ru
