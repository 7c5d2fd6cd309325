/*
 * Compares two configuration folders, or one configuration against bank files on disk, and builds
 * a ConfigDiff of differences told as phrases. compareConfigurations compares ParGen.xml parameter
 * by parameter, recompiling A with the one change to learn whether it reaches the images. It then
 * compares each sdo.xml list by aligning rows on their compiled keys, and finally compiles both
 * folders whole to record which banks differ. compareWithBankFiles compiles one configuration and
 * checks each bank against the file of the same name, going down to named fields when the file is
 * the same kind of bank. Faults in reading or compiling go to errors, not to differences.
 */
#include "core/configuration/compare.h"

#include "core/configuration/configurationfolder.h"
#include "core/access/sdo.h"
#include "core/io/paths.h"
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/io/readfile.h"
#include "core/pargen/pargen.h"
#include "core/configuration/parameterrows.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace ru {

namespace {

using Section = Difference::Section;
using Kind = Difference::Kind;

constexpr QLatin1StringView kParGen = ConfigurationFolder::kParGenName;
constexpr QLatin1StringView kSdo = ConfigurationFolder::kSdoName;

// How the editor and the compile read a gateway flag: the editor ticks it
// for "1" only, the compile drops the gateway for "0" or no element; texts
// in one class mean the same to both.
int flagClass(const std::optional<QString> &t)
{
    // Class 0 is off for both readers ("0" or no element), class 1 is "1", and class 2 is any
    // other text, so changing "yes" to "2" stays in class 2 and counts only as spelling.
    if (!t || *t == u"0")
        return 0;
    return *t == u"1" ? 1 : 2;
}

// When ok is false, bank 1 did not build and both banks stay empty, so two failed builds compare
// equal.
struct Images {
    bool ok = false;
    QByteArray bank1, bank2;
    bool operator==(const Images &) const = default;
};

// The parameters alone, compiled: what one element's value does to the
// images.
Images compileParameters(const ParGenFile &p)
{
    // Built with an empty access map, so only the parameters decide the bytes; bank 2 is built
    // only once bank 1 has succeeded.
    ConfigImage image;
    Images r;
    r.ok = bool(image.buildBank1(p, AccessFile()));
    if (r.ok) {
        image.buildBank2(p, AccessFile());
        r.bank1 = image.bank1();
        r.bank2 = image.bank2();
    }
    return r;
}

// Sets the first element of that name to the text, or removes it when there is no text. A name not
// present is appended if there is text; otherwise the copy is returned unchanged.
ParGenFile withElement(const ParGenFile &p, const QString &name, const std::optional<QString> &text)
{
    ParGenFile r = p;
    for (qsizetype i = 0; i < r.elements.size(); ++i) {
        if (r.elements[i].first == name) {
            if (text)
                r.elements[i].second = *text;
            else
                r.elements.removeAt(i);
            return r;
        }
    }
    if (text)
        r.elements.append({name, *text});
    return r;
}

// Each told overload wraps a literal text, a string-table number or a ready phrase as a one-piece
// ToldText with nothing else set.
ToldText told(const QString &text)
{
    return {{Phrase::name(text)}, {}};
}
ToldText told(int text)
{
    return {{Phrase(text)}, {}};
}
ToldText told(const Phrase &phrase)
{
    return {{phrase}, {}};
}

// Walks the parameters in the window's order, so their differences come out as the window lists
// them. An element with the same text on both sides, or absent from both, is skipped.
void compareParameters(const ParGenFile &a, const ParGenFile &b, ConfigDiff &diff)
{
    // Compiled at most once, and only when some parameter's value really differs.
    std::optional<Images> baseline;
    for (const ParGenParameter &row : parGenParametersInWindowOrder()) {
        const QString name = QLatin1String(row.element);
        const std::optional<QString> ta = a.text(name);
        const std::optional<QString> tb = b.text(name);
        if (ta == tb)
            continue;
        Difference d;
        d.section = Section::Parameters;
        d.path = kParGen + u'/' + name;
        d.parameter = &row;
        // An absent element is shown as the missing text, and the meaning is filled in only for a
        // side that has a text.
        d.toldA = ta ? told(*ta) : told(Text::CompareMissing);
        d.toldB = tb ? told(*tb) : told(Text::CompareMissing);
        if (ta)
            d.toldAMeaning = told(listItem(row, *ta));
        if (tb)
            d.toldBMeaning = told(listItem(row, *tb));
        bool sameValue = false;
        // Flags compare by class. Other kinds count as the same value only when both texts parse
        // to one integer, so an element absent on one side is never the same value.
        if (row.kind == ParameterKind::Flag) {
            sameValue = flagClass(ta) == flagClass(tb);
        } else if (ta && tb) {
            const auto na = parseIntText(*ta);
            const auto nb = parseIntText(*tb);
            sameValue = na && nb && *na == *nb;
        }
        if (sameValue) {
            d.kind = Kind::Spelling;
            d.affectsImages = false;
        } else {
            // The one change made to A alone, compiled: a gateway typed
            // while it is off, for one, never reaches the images.
            if (!baseline)
                baseline = compileParameters(a);
            d.affectsImages = !(compileParameters(withElement(a, name, tb)) == *baseline);
        }
        diff.differences.append(d);
    }
}

// The four fields joined by " | ", e.g. "40001 | 0 | 1 | SPEED".
QString rowText(const AccessRow &r)
{
    return QStringLiteral("%1 | %2 | %3 | %4").arg(r.Address, r.Add_DeviceNet_Hi, r.Add_DeviceNet_Lo, r.Mnemonic);
}

// What the compile makes of a row: the numbers of its address and bytes
// (the images keep the low 16 bits of the address); a text that is no
// number stands for itself.
QString compiledKey(const AccessRow &r)
{
    // The mnemonic is left out, so rows that differ only there still pair up. Example: address
    // "65537" becomes 1 after keeping its low 16 bits, so the address part of the key is "1|"; a
    // cell "x" that is not a number becomes "\"x\"|". The two byte fields are not truncated.
    QString key;
    const QString *cells[3] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo};
    for (int c = 0; c < 3; ++c) {
        const auto n = parseIntText(*cells[c]);
        key += n ? QString::number(c == 0 ? qint64(quint16(*n)) : qint64(*n)) : u'"' + *cells[c] + u'"';
        key += u'|';
    }
    return key;
}

// Pairs of equal keys in order, the longest such chain.
QList<std::pair<qsizetype, qsizetype>> longestCommonRows(const QStringList &a, const QStringList &b)
{
    // len[i][j] is the length of the longest common chain of a[i..] and b[j..], filled in from the
    // ends. The walk takes a pair where the keys are equal, and otherwise steps whichever side
    // keeps the longer chain, preferring A on a tie. Example: a = [k1,k2,k3], b = [k2,k3,k1]: at
    // (0,0) len[1][0] = 2 beats len[0][1] = 1, so i advances, giving pairs (1,0) and (2,1).
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> len(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            len[i][j] = a[i] == b[j] ? len[i + 1][j + 1] + 1 : std::max(len[i + 1][j], len[i][j + 1]);
    }
    QList<std::pair<qsizetype, qsizetype>> pairs;
    qsizetype i = 0, j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            pairs.append({i, j});
            ++i;
            ++j;
        } else if (len[i + 1][j] >= len[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// What differs between the read and write lists. header is the string number of the first column
// heading, and column c's heading is header + c.
struct ListContext {
    Section section;
    QString listName;
    int caption;
    int header;
};

// Names a row as kSdo/listName/line, with line counted from 1.
QString rowPathOf(const ListContext &l, qsizetype line)
{
    return kSdo + u'/' + l.listName + u'/' + QString::number(line);
}

ToldText rowLabelOf(const ListContext &l, qsizetype line)
{
    return {{Phrase(l.caption), Phrase::name(QStringLiteral(", ")), Phrase(Text::CompareLine),
             Phrase::name(QString::number(line))},
            {}};
}

// Field by field, two rows that pair up.
void compareRows(const ListContext &l, const AccessRow &ra, qsizetype ia, const AccessRow &rb, qsizetype ib,
                 ConfigDiff &diff)
{
    // Each differing field is its own Difference, named and labelled by A's line, while lineB
    // keeps B's. A changed mnemonic never reaches the images, and fields equal as integers are
    // spelling only. Otherwise the images are affected unless both fields parse and agree in their
    // low 16 bits: 65537 against 1 is not spelling, yet it leaves the images alone.
    for (int c = 0; c < AccessFile::AttrCount; ++c) {
        const QString &ca = ra.field(c);
        const QString &cb = rb.field(c);
        if (ca == cb)
            continue;
        Difference d;
        d.section = l.section;
        d.lineA = int(ia + 1);
        d.lineB = int(ib + 1);
        d.path = rowPathOf(l, ia + 1) + u'/' + attributeText(c);
        d.toldLabel = rowLabelOf(l, ia + 1);
        d.toldLabel.pieces << Phrase::name(QStringLiteral(", ")) << Phrase(l.header + c);
        d.toldA = told(ca);
        d.toldB = told(cb);
        if (c == AccessFile::Mnemonic) {
            d.kind = Kind::Mnemonic;
            d.affectsImages = false;
        } else {
            const auto na = parseIntText(ca);
            const auto nb = parseIntText(cb);
            if (na && nb && *na == *nb) {
                d.kind = Kind::Spelling;
                d.affectsImages = false;
            } else {
                // Both images keep the low 16 bits of each word.
                d.affectsImages = !(na && nb && quint16(*na) == quint16(*nb));
            }
        }
        diff.differences.append(d);
    }
}

void compareLists(const AccessMap &ma, const AccessMap &mb, MapList list, ConfigDiff &diff)
{
    const QList<AccessRow> &a = ma[list];
    const QList<AccessRow> &b = mb[list];
    const bool read = list == MapList::Read;
    const ListContext l{read ? Section::ReadList : Section::WriteList, listElementText(list),
                        read ? Text::ReadList : Text::WriteList,
                        read ? Text::ReadAddressHeader : Text::WriteAddressHeader};
    QStringList keysA, keysB;
    for (const AccessRow &r : a)
        keysA << compiledKey(r);
    for (const AccessRow &r : b)
        keysB << compiledKey(r);
    // Rows in this chain stay where they are; everything else is a move, an edit, an insertion or
    // a deletion.
    auto common = longestCommonRows(keysA, keysB);

    // Rows outside the common chain whose content turns up on the other
    // side moved there.
    std::vector<qsizetype> partnerOfA(a.size(), -1), partnerOfB(b.size(), -1);
    for (const auto &[i, j] : common) {
        partnerOfA[i] = j;
        partnerOfB[j] = i;
    }
    std::vector<bool> movedA(a.size(), false), movedB(b.size(), false);
    // Each unpaired A row takes the first B row with the same key that is neither in the chain nor
    // already moved, so identical repeated rows are used up one partner each.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (partnerOfA[i] >= 0)
            continue;
        for (qsizetype j = 0; j < b.size(); ++j) {
            if (partnerOfB[j] < 0 && !movedB[j] && keysB[j] == keysA[i]) {
                movedA[i] = movedB[j] = true;
                partnerOfA[i] = j;
                partnerOfB[j] = i;
                break;
            }
        }
    }

    // Reports a row present on one side only; line is 0-based here and shown counted from 1.
    auto rowOnlyIn = [&](bool inA, qsizetype line) {
        Difference d;
        d.section = l.section;
        d.kind = inA ? Kind::OnlyInA : Kind::OnlyInB;
        (inA ? d.lineA : d.lineB) = int(line + 1);
        d.path = rowPathOf(l, line + 1);
        d.toldLabel = rowLabelOf(l, line + 1);
        d.toldA = inA ? told(rowText(a[line])) : told(Text::CompareNoRow);
        d.toldB = inA ? told(Text::CompareNoRow) : told(rowText(b[line]));
        diff.differences.append(d);
    };

    // The stretches between common rows: rows left there pair up by a
    // unique address, then by place when both sides have as many; the rest
    // were inserted or deleted.
    common.append({a.size(), b.size()});
    // The sentinel pair added just before this, at both lists' ends, closes the last stretch; the
    // end check below never compares it as a row.
    qsizetype fromA = 0, fromB = 0;
    for (const auto &[endA, endB] : common) {
        QList<qsizetype> restA, restB;
        for (qsizetype i = fromA; i < endA; ++i) {
            if (!movedA[i])
                restA << i;
        }
        for (qsizetype j = fromB; j < endB; ++j) {
            if (!movedB[j])
                restB << j;
        }
        QList<std::pair<qsizetype, qsizetype>> pairs;
        auto addressOf = [](const AccessRow &r) { return compiledKey(r).section(u'|', 0, 0); };
        // Pairing by address runs only when the counts differ, and an address counts only if it
        // occurs exactly once in each side's rest. Example: rest addresses A [10,20] and B [20]:
        // 20 pairs up, then A's 10 is left and is reported as only in A.
        if (restA.size() != restB.size()) {
            for (qsizetype x = 0; x < restA.size(); ++x) {
                const QString address = addressOf(a[restA[x]]);
                qsizetype match = -1, count = 0;
                for (qsizetype y = 0; y < restB.size(); ++y) {
                    if (addressOf(b[restB[y]]) == address) {
                        match = y;
                        ++count;
                    }
                }
                qsizetype countA = 0;
                for (qsizetype i : restA)
                    countA += addressOf(a[i]) == address;
                if (count == 1 && countA == 1) {
                    pairs.append({restA[x], restB[match]});
                    restA.removeAt(x--);
                    restB.removeAt(match);
                }
            }
        }
        // Equal counts, whether from the start or after pairing by address, pair by place, so two
        // edited rows in a stretch give field differences rather than a deletion and an insertion.
        if (restA.size() == restB.size()) {
            for (qsizetype x = 0; x < restA.size(); ++x)
                pairs.append({restA[x], restB[x]});
            restA.clear();
            restB.clear();
        }
        // Sorted by A's index so the field differences follow A's order. Within a stretch, rows
        // only in A come first, then rows only in B, then the paired rows' fields.
        std::sort(pairs.begin(), pairs.end());
        for (qsizetype i : restA)
            rowOnlyIn(true, i);
        for (qsizetype j : restB)
            rowOnlyIn(false, j);
        for (const auto &[i, j] : pairs)
            compareRows(l, a[i], i, b[j], j, diff);
        // The common pair that ends the stretch has equal keys but may still differ in what the
        // key leaves out, such as the mnemonic or the spelling of a number, so it is compared too.
        if (endA < a.size())
            compareRows(l, a[endA], endA, b[endB], endB, diff);
        fromA = endA + 1;
        fromB = endB + 1;
    }

    // Moves are reported after every stretch: one Moved entry each, then that row's field
    // differences.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!movedA[i])
            continue;
        const qsizetype j = partnerOfA[i];
        Difference d;
        d.section = l.section;
        d.kind = Kind::Moved;
        d.lineA = int(i + 1);
        d.lineB = int(j + 1);
        // Named where it is now; the note says where it was.
        d.path = rowPathOf(l, j + 1);
        d.toldLabel = rowLabelOf(l, j + 1);
        d.toldA = told(rowText(a[i]));
        d.toldB = told(rowText(b[j]));
        diff.differences.append(d);
        compareRows(l, a[i], i, b[j], j, diff);
    }
}

// A file present on one side only; inA tells which side has it.
Difference fileDifference(const QString &file, bool inA)
{
    Difference d;
    d.section = Section::Files;
    d.kind = inA ? Kind::OnlyInA : Kind::OnlyInB;
    d.path = file;
    d.toldLabel = told(file);
    d.toldA = inA ? told(file) : told(Text::CompareNoFile);
    d.toldB = inA ? told(Text::CompareNoFile) : told(file);
    return d;
}

} // namespace

ConfigDiff compareConfigurations(const QString &folderA, const QString &folderB)
{
    ConfigDiff diff;
    diff.mode = ConfigDiff::Mode::Configurations;

    // A missing ParGen.xml still reads successfully with exists false. Only a failed read goes to
    // errors, and then parameters are not compared at all.
    const Result<ParGenFile> pa = readParGenFile(joinPath(folderA, kParGen));
    const Result<ParGenFile> pb = readParGenFile(joinPath(folderB, kParGen));
    if (!pa)
        diff.errors << pa.fault();
    if (!pb)
        diff.errors << pb.fault();
    if (pa && pb) {
        if (pa->exists != pb->exists)
            diff.differences.append(fileDifference(kParGen, pa->exists));
        else if (pa->exists)
            compareParameters(*pa, *pb, diff);
    }

    // A missing sdo.xml stays distinct from a failed read: missing on one side gives a file
    // difference, and missing on both adds nothing.
    const Result<AccessMap> sa = wholeMap(readAccessFile(joinPath(folderA, kSdo)));
    const Result<AccessMap> sb = wholeMap(readAccessFile(joinPath(folderB, kSdo)));
    if (!sa && !sa.missing())
        diff.errors << sa.fault();
    if (!sb && !sb.missing())
        diff.errors << sb.fault();
    if ((sa || sa.missing()) && (sb || sb.missing())) {
        if (sa.ok() != sb.ok()) {
            diff.differences.append(fileDifference(kSdo, sa.ok()));
        } else if (sa) {
            for (MapList list : kMapLists)
                compareLists(*sa, *sb, list, diff);
        }
    }

    // Both folders are compiled whole whatever happened above; imagesKnown records whether the
    // banks could be compared at all.
    ConfigImage ia, ib;
    const Status ca = ia.compile(joinPath(folderA, kParGen), joinPath(folderA, kSdo));
    const Status cb = ib.compile(joinPath(folderB, kParGen), joinPath(folderB, kSdo));
    // A compile failure is wrapped in ConfigurationDoesNotCompile for its folder, unless its
    // underlying fault is already among the errors.
    if (ca && cb) {
        diff.imagesKnown = true;
        diff.bank1Differs = ia.bank1() != ib.bank1();
        diff.bank2Differs = ia.bank2() != ib.bank2();
    } else {
        for (const auto &[folder, result] : {std::pair{folderA, ca}, std::pair{folderB, cb}}) {
            if (result)
                continue;
            // A file already reported unreadable is not reported again.
            if (!diff.errors.contains(result.fault()))
                diff.errors << Fault(FaultKind::ConfigurationDoesNotCompile, folder).because(result.fault());
        }
    }
    return diff;
}

// When bankFilesFirst is set, the files are side A and the compiled banks side B, otherwise the
// reverse, and every OnlyIn kind and told side below flips with it. A configuration that does not
// compile gives one error and no differences.
ConfigDiff compareWithBankFiles(const QString &config, const QString &binFolder, bool bankFilesFirst)
{
    ConfigDiff diff;
    diff.mode = ConfigDiff::Mode::BankFiles;
    diff.bankFilesFirst = bankFilesFirst;

    ConfigImage image;
    const Status c = image.compile(joinPath(config, kParGen), joinPath(config, kSdo));
    if (!c) {
        diff.errors << Fault(FaultKind::ConfigurationDoesNotCompile, config).because(c.fault());
        return diff;
    }
    struct Bank {
        QString name;
        QByteArray compiled;
        Section section;
        BankDescription::Kind kind;
    };
    const Bank banks[2] = {
        {ConfigurationFolder::kBank1Name, image.bank1(), Section::Bank1, BankDescription::Kind::Bank1},
        {ConfigurationFolder::kBank2Name, image.bank2(), Section::Bank2, BankDescription::Kind::Bank2},
    };
    // Each bank gives at most one summary Difference; when the file is the same kind of bank with
    // differing named fields, those field entries appear in its place.
    for (const Bank &bank : banks) {
        // No bank file comes near a megabyte.
        const Result<QByteArray> r = readRegularFile(joinPath(binFolder, bank.name), 1 << 20);
        Difference d;
        d.section = bank.section;
        d.path = bank.name;
        d.toldLabel = told(bank.name);
        const ToldText compiledSide{{Phrase::name(QString::number(bank.compiled.size())), Phrase(Text::SheetBytes)}, {}};
        ToldText fileSide;
        // A missing file is a whole-bank difference, an unreadable one is only an error, and
        // identical bytes add nothing.
        if (r.missing()) {
            d.kind = bankFilesFirst ? Kind::OnlyInB : Kind::OnlyInA;
            fileSide = told(Text::CompareNoFile);
        } else if (!r) {
            diff.errors << r.fault();
            continue;
        } else if (*r == bank.compiled) {
            continue;
        } else {
            const BankDescription compiled = describeBank(bank.compiled);
            const BankDescription onDisk = describeBank(*r);
            // A file that describes as the other bank, or as neither, gets a single summary: in
            // the neither case it carries the notBank fault, otherwise the heading of its first
            // description line.
            if (onDisk.kind != bank.kind) {
                fileSide = told(Text::CompareNotABank);
                if (onDisk.kind == BankDescription::Kind::Neither)
                    fileSide.fault = onDisk.notBank;
                else
                    fileSide.pieces << onDisk.lines.value(0).heading; // the other kind, its size
            } else {
                // Holds pointers into onDisk.fields, which lives for the whole of this block.
                QHash<QString, const BankField *> fileFields;
                for (const BankField &f : onDisk.fields)
                    fileFields.insert(f.name, &f);
                const qsizetype before = diff.differences.size();
                const auto label = [&](const BankField &f) {
                    return ToldText{{Phrase::name(bank.name + u' '), f.label ? Phrase(f.label) : Phrase::name(f.name)}, {}};
                };
                const auto value = [&](const BankField &f) { return f.valueText ? told(f.valueText) : told(f.value); };
                const auto meaning = [&](const BankField &f) { return told(f.meaning); };
                QHash<QString, bool> seen;
                // Compiled fields are matched to the file's by name. Equal values are skipped, and
                // a field the file lacks is reported on the compiled side only.
                for (const BankField &f : compiled.fields) {
                    seen.insert(f.name, true);
                    const BankField *g = fileFields.value(f.name);
                    if (g && g->value == f.value)
                        continue;
                    Difference fd;
                    fd.section = bank.section;
                    fd.kind = g ? Kind::Value : (bankFilesFirst ? Kind::OnlyInB : Kind::OnlyInA);
                    fd.path = bank.name + u'/' + f.name;
                    fd.toldLabel = label(f);
                    const ToldText fileValue = g ? value(*g) : told(Text::CompareMissing);
                    const ToldText fileMeaning = g ? meaning(*g) : ToldText();
                    fd.toldA = bankFilesFirst ? fileValue : value(f);
                    fd.toldB = bankFilesFirst ? value(f) : fileValue;
                    fd.toldAMeaning = bankFilesFirst ? fileMeaning : meaning(f);
                    fd.toldBMeaning = bankFilesFirst ? meaning(f) : fileMeaning;
                    diff.differences.append(fd);
                }
                for (const BankField &g : onDisk.fields) {
                    if (seen.contains(g.name))
                        continue;
                    Difference fd;
                    fd.section = bank.section;
                    fd.kind = bankFilesFirst ? Kind::OnlyInA : Kind::OnlyInB;
                    fd.path = bank.name + u'/' + g.name;
                    fd.toldLabel = label(g);
                    fd.toldA = bankFilesFirst ? value(g) : told(Text::CompareMissing);
                    fd.toldB = bankFilesFirst ? told(Text::CompareMissing) : value(g);
                    (bankFilesFirst ? fd.toldAMeaning : fd.toldBMeaning) = meaning(g);
                    diff.differences.append(fd);
                }
                // When any named field differs, the bank summary is skipped and the field entries
                // stand alone.
                if (diff.differences.size() > before)
                    continue;
                // Same named values, other bytes: reserved fields or padding.
                qsizetype differing = 0;
                // Counts the positions where the bytes differ, so three unmatched bytes give "3"
                // followed by the bytes-differ text.
                for (qsizetype i = 0; i < bank.compiled.size(); ++i)
                    differing += bank.compiled[i] != (*r)[i];
                fileSide = {{Phrase::name(QString::number(differing)), Phrase(Text::CompareBytesDifferUnnamed)}, {}};
            }
            d.kind = Kind::Value;
        }
        d.toldA = bankFilesFirst ? fileSide : compiledSide;
        d.toldB = bankFilesFirst ? compiledSide : fileSide;
        diff.differences.append(d);
    }
    return diff;
}

// sectionName and kindName give a fixed text name for each section and kind; a value no case
// covers returns an empty string.
const char *sectionName(Difference::Section s)
{
    switch (s) {
    case Section::Files: return "files";
    case Section::Parameters: return "parameters";
    case Section::ReadList: return listElementName(MapList::Read);
    case Section::WriteList: return listElementName(MapList::Write);
    case Section::Bank1: return ConfigurationFolder::kBank1Name.data();
    case Section::Bank2: return ConfigurationFolder::kBank2Name.data();
    }
    return "";
}

const char *kindName(Difference::Kind k)
{
    switch (k) {
    case Kind::Value: return "value";
    case Kind::Spelling: return "spelling";
    case Kind::Mnemonic: return "mnemonic";
    case Kind::OnlyInA: return "onlyInA";
    case Kind::OnlyInB: return "onlyInB";
    case Kind::Moved: return "moved";
    }
    return "";
}

} // namespace ru
