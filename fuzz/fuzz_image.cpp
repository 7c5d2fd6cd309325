/*
 * Reads one byte string as both ParGen.xml and sdo.xml. The two readers must agree on accepting
 * it, and an accepted plain document must read the same with a UTF-8 declaration prepended or when
 * re-encoded as UTF-16. Each accepted document is compiled three ways: bank1's layout is checked
 * when it builds, the image must be untouched when bank1 is refused, and bank2 is checked always.
 */
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"

#include <QByteArray>
#include <QtEndian>

namespace {

const QString kParGen = QStringLiteral("ParGen.xml");
const QString kSdo = QStringLiteral("sdo.xml");

// Equal only when every list agrees in presence and row count, and every row agrees in each
// attribute's presence and text and, for the first kNumbers attributes, in the parsed number.
bool sameRows(const ru::AccessFile &a, const ru::AccessFile &b)
{
    for (ru::MapList l : ru::kMapLists) {
        const auto &x = a.list(l), &y = b.list(l);
        if (x.present != y.present || x.rows.size() != y.rows.size())
            return false;
        for (size_t i = 0; i < x.rows.size(); ++i)
            for (int k = 0; k < ru::AccessFile::AttrCount; ++k)
                if (x.rows[i].present(k) != y.rows[i].present(k) || x.rows[i].text(k) != y.rows[i].text(k)
                    || (k < ru::AccessFile::kNumbers && x.rows[i].number[size_t(k)] != y.rows[i].number[size_t(k)]))
                    return false;
    }
    return true;
}

quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Both images of one compile: bank.bin only when the strict reading passed,
// and then laid out as its sections say; bank2.bin always, and both must
// decode without a fault.
void compile(const ru::ParGenFile &parGen, const ru::AccessFile &access)
{
    // Preset values that a refused build must leave in place; the refusal must also carry a fault
    // kind other than the default.
    ru::ConfigImage image;
    image.bank1Image = QByteArrayLiteral("before");
    image.bank1Length = 6;
    const ru::Status r = image.buildBank1(parGen, access);
    if (r.ok()) {
        const QByteArray b = image.bank1();
        // The header is two words: 8, then 20 with a ParGen file or 8 without. With no access file
        // the second word is also the whole size, so ParGen alone gives 20 bytes.
        if (b.size() != image.bank1Length || b.size() < 8 || u32(b, 0) != 8
            || u32(b, 4) != (parGen.exists ? 20u : 8u))
            __builtin_trap();
        if (access.exists) {
            // The access table starts at the second header word: a read count and a write count,
            // then 6 bytes per row. So 3 read rows and 2 write rows after a 20-byte header give 20
            // + 4 + 30 = 54 bytes.
            const qsizetype a = u32(b, 4);
            const int in = u16(b, a), out = u16(b, a + 2);
            if (in > ru::kAccessTableEntries || out > ru::kAccessTableEntries || size_t(in) != access.list(ru::MapList::Read).rows.size()
                || size_t(out) != access.list(ru::MapList::Write).rows.size() || b.size() != a + 4 + 6 * (in + out))
                __builtin_trap();
        } else if (b.size() != u32(b, 4)) {
            __builtin_trap();
        }
        const ru::BankDescription d = ru::describeBank(b);
        if (d.kind != ru::BankDescription::Kind::Bank1 || !d.faults.isEmpty())
            __builtin_trap();
    } else if (r.fault().kind == ru::FaultKind{} || image.bank1Image != "before" || image.bank1Length != 6) {
        __builtin_trap();
    }

    // bank2 is built whatever bank1's outcome, and must have the fixed size and row counts within
    // the table's capacity.
    image.buildBank2(parGen, access);
    const ru::ParameterBlock &p = image.parameters;
    if (image.bank2Length != ru::kBank2Size || p.Rows_In > quint32(ru::kAccessTableEntries)
        || p.Rows_Out > quint32(ru::kAccessTableEntries))
        __builtin_trap();
    const ru::BankDescription d = ru::describeBank(image.bank2());
    if (d.kind != ru::BankDescription::Kind::Bank2 || !d.faults.isEmpty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ru::ParGenFile noParGen;
    const ru::AccessFile noAccess;
    const ru::Result<ru::ParGenFile> parGenRead = ru::parseParGenFile(bytes, kParGen);
    const ru::ParGenFile parGen = parGenRead ? *parGenRead : ru::ParGenFile();
    const ru::Result<ru::AccessFile> read = ru::parseAccessFile(bytes, kSdo);
    // Both readers take a document or refuse it alike.
    if (parGenRead.ok() != read.ok())
        __builtin_trap();
    const ru::AccessFile access = read ? *read : ru::AccessFile();

    // The same text declared as UTF-8, or as UTF-16 with a byte order mark,
    // reads the same.
    const bool plainUtf8 = !bytes.startsWith("<?xml") && !bytes.startsWith("\xEF\xBB\xBF")
                           && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF");
    // Input that already opens with a declaration or a byte order mark is left out, so each form
    // below carries only one.
    if (parGenRead && plainUtf8) {
        const QString text = QString::fromUtf8(bytes);
        const QByteArray forms[] = {
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + bytes,
            "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
        };
        for (const QByteArray &form : forms) {
            const ru::Result<ru::ParGenFile> otherParGen = ru::parseParGenFile(form, kParGen);
            const ru::Result<ru::AccessFile> otherAccess = ru::parseAccessFile(form, kSdo);
            if (!otherParGen || !otherAccess || otherParGen->elements != parGen.elements
                || !sameRows(access, *otherAccess))
                __builtin_trap();
        }
    }

    // The readers agreed, so access was read here too; compile runs with both files, then with
    // each file alone beside an empty other.
    if (parGenRead) {
        compile(parGen, access);
        compile(parGen, noAccess);
        compile(noParGen, access);
    }
    return 0;
}
