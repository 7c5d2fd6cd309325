/*
 * Compares two configuration folders, or one configuration with the bank files on disk, and
 * records each difference with its section, path, label, both values and whether it changes the
 * compiled images. Folder mode compares ParGen.xml element by element and sdo.xml row by row and
 * cell by cell, then compiles both folders to tell which bank image differs; an error in one stage
 * does not stop the others. Bank mode compiles one folder and compares the named fields of each
 * bank with the file, falling back to a count of differing bytes. differenceLine, diffSummary and
 * the name functions turn the result into text.
 */
#include "core/plant/configdiff.h"

#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/io/readfile.h"
#include "core/lang/stringtable.h"
#include "core/pargen/pargen.h"
#include "core/plant/parameterrows.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"

#include <QDir>
#include <QHash>
#include <optional>

namespace ru {

namespace {

using Section = Difference::Section;
using Kind = Difference::Kind;

const QString kParGen = QStringLiteral("ParGen.xml");
const QString kSdo = QStringLiteral("sdo.xml");

// How the editor and the compile read a gateway flag: the editor ticks it
// for "1" only, the compile drops the gateway for "0" or no element; texts
// in one class mean the same to both.
int flagClass(const std::optional<QString> &t)
{
    // Examples: no element and "0" are class 0, "1" is class 1, and any other text such as "yes"
    // is class 2, so "0" against a missing element counts as the same value.
    if (!t || *t == u"0")
        return 0;
    return *t == u"1" ? 1 : 2;
}

// ok false means bank.bin failed to build; the byte arrays then stay empty, so two failed compiles
// compare equal.
struct Images {
    bool ok = false;
    QByteArray bank1, bank2;
    bool operator==(const Images &) const = default;
};

// The parameters alone, compiled: what one element's value does to the
// images.
Images compileParameters(const ParGenFile &p)
{
    // An empty access file leaves only parameter changes able to make two results differ; bank2 is
    // built only once bank1 has succeeded.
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

// Returns a copy of p with the first element of that name set to text, or removed when text is
// nullopt; a name not yet present is appended when text is given.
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

QString noteText(const StringTable &lang, int message)
{
    return lang.text(message);
}

// Reports each parameter element whose texts differ. When both texts mean the same value (same
// flag class, or the same integer spelled two ways) the difference is Spelling and leaves the
// images alone; otherwise B's text is put into A and both are compiled to decide affectsImages.
void compareParameters(const ParGenFile &a, const ParGenFile &b, const StringTable &lang, ConfigDiff &diff)
{
    // Compiled at most once, and only when some difference needs it.
    std::optional<Images> baseline;
    for (const ParameterRow &row : parameterRows()) {
        const QString name = QLatin1String(row.element);
        const std::optional<QString> ta = a.text(name);
        const std::optional<QString> tb = b.text(name);
        // Equal texts, absent on both sides included, are not reported.
        if (ta == tb)
            continue;
        Difference d;
        d.section = Section::Parameters;
        d.path = kParGen + u'/' + name;
        d.label = parameterLabel(row, lang);
        d.a = ta ? *ta : noteText(lang, Text::CompareMissing);
        d.b = tb ? *tb : noteText(lang, Text::CompareMissing);
        if (ta)
            d.aMeaning = listItem(row, *ta);
        if (tb)
            d.bMeaning = listItem(row, *tb);
        bool sameValue = false;
        if (row.flag) {
            sameValue = flagClass(ta) == flagClass(tb);
        } else if (ta && tb) {
            const auto na = parseIntText(*ta);
            const auto nb = parseIntText(*tb);
            // For a row that is not a flag, a side with no element never counts as the same value.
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
            // Applying only this one element to A isolates its effect: A compiled with B's text is
            // compared with A's own compile.
            d.affectsImages = !(compileParameters(withElement(a, name, tb)) == *baseline);
        }
        diff.differences.append(d);
    }
}

QString rowText(const AccessRow &r)
{
    return QStringLiteral("%1 | %2 | %3 | %4").arg(r.Address, r.Add_DeviceNet_Hi, r.Add_DeviceNet_Lo, r.Mnemonic);
}

// Compares rows by position: rows past the end of the shorter list are reported whole as OnlyInA
// or OnlyInB, and rows present in both are compared cell by cell.
void compareLists(const QList<AccessRow> &a, const QList<AccessRow> &b, bool read, const StringTable &lang,
                  ConfigDiff &diff)
{
    const Section section = read ? Section::ReadList : Section::WriteList;
    const QString listName = read ? QStringLiteral("DeviceNet_IN") : QStringLiteral("DeviceNet_OUT");
    const QString caption = lang.text(read ? Text::ReadList : Text::WriteList);
    const int header = read ? Text::ReadAddressHeader : Text::WriteAddressHeader;
    static const char *const attrs[4] = {"Address", "Add_DeviceNet_Hi", "Add_DeviceNet_Lo", "Mnemonic"};
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString rowPath = kSdo + u'/' + listName + u'/' + QString::number(i + 1);
        // Paths and labels number rows from 1.
        const QString rowLabel = caption + QStringLiteral(", ") + lang.text(Text::CompareLine) + QString::number(i + 1);
        if (i >= a.size() || i >= b.size()) {
            Difference d;
            d.section = section;
            d.kind = i < a.size() ? Kind::OnlyInA : Kind::OnlyInB;
            d.path = rowPath;
            d.label = rowLabel;
            d.a = i < a.size() ? rowText(a[i]) : lang.text(Text::CompareNoRow);
            d.b = i < b.size() ? rowText(b[i]) : lang.text(Text::CompareNoRow);
            diff.differences.append(d);
            continue;
        }
        const AccessRow &ra = a[i];
        const AccessRow &rb = b[i];
        const QString *ca[4] = {&ra.Address, &ra.Add_DeviceNet_Hi, &ra.Add_DeviceNet_Lo, &ra.Mnemonic};
        const QString *cb[4] = {&rb.Address, &rb.Add_DeviceNet_Hi, &rb.Add_DeviceNet_Lo, &rb.Mnemonic};
        for (int c = 0; c < 4; ++c) {
            if (*ca[c] == *cb[c])
                continue;
            Difference d;
            d.section = section;
            d.path = rowPath + u'/' + QLatin1String(attrs[c]);
            // Column captions are consecutive texts from header on, in attrs order: Address, Hi,
            // Lo, Mnemonic.
            d.label = rowLabel + QStringLiteral(", ") + lang.text(header + c);
            d.a = *ca[c];
            d.b = *cb[c];
            // A Mnemonic difference is always reported as not affecting the images.
            if (c == 3) {
                d.kind = Kind::Mnemonic;
                d.affectsImages = false;
            } else {
                // Text that does not parse on either side counts as affecting the images. Example:
                // "65536" against "0" are different numbers, but both keep 0 in the low 16 bits,
                // so affectsImages is false.
                const auto na = parseIntText(*ca[c]);
                const auto nb = parseIntText(*cb[c]);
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
}

// The side without the file shows the no-file text.
Difference fileDifference(const QString &file, bool inA, const StringTable &lang)
{
    Difference d;
    d.section = Section::Files;
    d.kind = inA ? Kind::OnlyInA : Kind::OnlyInB;
    d.path = file;
    d.label = file;
    d.a = inA ? file : lang.text(Text::CompareNoFile);
    d.b = inA ? lang.text(Text::CompareNoFile) : file;
    return d;
}

QString sideName(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

ConfigDiff diffConfigurations(const QString &folderA, const QString &folderB, const StringTable &lang)
{
    ConfigDiff diff;
    diff.mode = ConfigDiff::Mode::Configurations;

    // A read error on either side skips the parameter comparison, while sdo.xml and the compile
    // still run.
    ParGenFile pa, pb;
    const QString ea = readParGenFile(joinPath(folderA, kParGen), pa);
    const QString eb = readParGenFile(joinPath(folderB, kParGen), pb);
    if (!ea.isEmpty())
        diff.errors << ea;
    if (!eb.isEmpty())
        diff.errors << eb;
    if (ea.isEmpty() && eb.isEmpty()) {
        // When only one folder has the file, one Files difference takes the place of the element
        // comparison.
        if (pa.exists != pb.exists)
            diff.differences.append(fileDifference(kParGen, pa.exists, lang));
        else if (pa.exists)
            compareParameters(pa, pb, lang, diff);
    }

    const SdoLoad sa = readSdo(joinPath(folderA, kSdo));
    const SdoLoad sb = readSdo(joinPath(folderB, kSdo));
    // A missing sdo.xml is no error; only a file that exists and cannot be read is one.
    if (sa.exists && !sa.ok)
        diff.errors << sa.error;
    if (sb.exists && !sb.ok)
        diff.errors << sb.error;
    if (!(sa.exists && !sa.ok) && !(sb.exists && !sb.ok)) {
        if (sa.exists != sb.exists) {
            diff.differences.append(fileDifference(kSdo, sa.exists, lang));
        } else if (sa.exists) {
            compareLists(sa.map.in, sb.map.in, true, lang, diff);
            compareLists(sa.map.out, sb.map.out, false, lang, diff);
        }
    }

    ConfigImage ia, ib;
    // Both folders are compiled whole, apart from the comparisons above, to tell whether the
    // actual bank images differ.
    const CompileResult ca = ia.compile(joinPath(folderA, kParGen), joinPath(folderA, kSdo));
    const CompileResult cb = ib.compile(joinPath(folderB, kParGen), joinPath(folderB, kSdo));
    if (ca && cb) {
        diff.imagesKnown = true;
        diff.bank1Differs = ia.bank1() != ib.bank1();
        diff.bank2Differs = ia.bank2() != ib.bank2();
    } else {
        // A failure whose error is already listed from reading is not listed again as a compile
        // error.
        for (const auto &[folder, result] : {std::pair{folderA, ca}, std::pair{folderB, cb}}) {
            if (!result && !diff.errors.contains(result.error))
                diff.errors << sideName(folder) + lang.text(Text::CompareDoesNotCompile) + result.error;
        }
    }
    return diff;
}

// With bankFilesFirst, the files on disk go in column A and the compiled images in B; every a and
// b assignment below swaps on it.
ConfigDiff diffWithBankFiles(const QString &config, const QString &binFolder, bool bankFilesFirst,
                             const StringTable &lang)
{
    ConfigDiff diff;
    diff.mode = ConfigDiff::Mode::BankFiles;
    diff.bankFilesFirst = bankFilesFirst;

    ConfigImage image;
    const CompileResult c = image.compile(joinPath(config, kParGen), joinPath(config, kSdo));
    // With no compiled image there is nothing to compare, so only the error is returned.
    if (!c) {
        diff.errors << sideName(config) + lang.text(Text::CompareDoesNotCompile) + c.error;
        return diff;
    }
    struct Bank {
        QString name;
        QByteArray compiled;
        Section section;
        BankDescription::Kind kind;
    };
    const Bank banks[2] = {
        {QStringLiteral("bank.bin"), image.bank1(), Section::Bank1, BankDescription::Kind::Bank1},
        {QStringLiteral("bank2.bin"), image.bank2(), Section::Bank2, BankDescription::Kind::Bank2},
    };
    for (const Bank &bank : banks) {
        // No bank file comes near a megabyte.
        const ReadResult r = readRegularFile(joinPath(binFolder, bank.name), 1 << 20);
        Difference d;
        d.section = bank.section;
        d.path = bank.name;
        d.label = bank.name;
        QString compiledSide, fileSide;
        // The bank exists only on the compiled side, which is B when the bank files come first.
        if (!r.exists) {
            d.kind = bankFilesFirst ? Kind::OnlyInB : Kind::OnlyInA;
            compiledSide = QString::number(bank.compiled.size()) + lang.text(Text::SheetBytes);
            fileSide = lang.text(Text::CompareNoFile);
        } else if (!r.ok) {
            diff.errors << (r.error.isEmpty() ? QStringLiteral("Cannot read %1").arg(sideName(joinPath(binFolder, bank.name)))
                                              : r.error);
            continue;
        } else if (r.data == bank.compiled) {
            continue;
        } else {
            const BankDescription compiled = describeBank(bank.compiled);
            const BankDescription onDisk = describeBank(r.data);
            // When the file does not decode as the same kind of bank, its description text is
            // shown instead of field-by-field differences.
            if (onDisk.kind != bank.kind) {
                compiledSide = QString::number(bank.compiled.size()) + lang.text(Text::SheetBytes);
                fileSide = lang.text(Text::CompareNotABank) + onDisk.text;
            } else {
                // Pointers into onDisk.fields, valid while onDisk lives in this block.
                QHash<QString, const BankField *> fileFields;
                for (const BankField &f : onDisk.fields)
                    fileFields.insert(f.name, &f);
                const qsizetype before = diff.differences.size();
                QHash<QString, bool> seen;
                // Reports compiled fields that the file lacks or holds with another value; seen
                // lets the next loop report only the fields the file has and the compile lacks.
                for (const BankField &f : compiled.fields) {
                    seen.insert(f.name, true);
                    const BankField *g = fileFields.value(f.name);
                    if (g && g->value == f.value)
                        continue;
                    Difference fd;
                    fd.section = bank.section;
                    fd.kind = g ? Kind::Value : (bankFilesFirst ? Kind::OnlyInB : Kind::OnlyInA);
                    fd.path = bank.name + u'/' + f.name;
                    fd.label = bank.name + u' ' + f.name;
                    const QString fileValue = g ? g->value : lang.text(Text::CompareMissing);
                    const QString fileMeaning = g ? g->meaning : QString();
                    fd.a = bankFilesFirst ? fileValue : f.value;
                    fd.b = bankFilesFirst ? f.value : fileValue;
                    fd.aMeaning = bankFilesFirst ? fileMeaning : f.meaning;
                    fd.bMeaning = bankFilesFirst ? f.meaning : fileMeaning;
                    diff.differences.append(fd);
                }
                for (const BankField &g : onDisk.fields) {
                    if (seen.contains(g.name))
                        continue;
                    Difference fd;
                    fd.section = bank.section;
                    fd.kind = bankFilesFirst ? Kind::OnlyInA : Kind::OnlyInB;
                    fd.path = bank.name + u'/' + g.name;
                    fd.label = bank.name + u' ' + g.name;
                    fd.a = bankFilesFirst ? g.value : lang.text(Text::CompareMissing);
                    fd.b = bankFilesFirst ? lang.text(Text::CompareMissing) : g.value;
                    (bankFilesFirst ? fd.aMeaning : fd.bMeaning) = g.meaning;
                    diff.differences.append(fd);
                }
                // Named differences already explain this bank, so the bank-level line is not
                // added.
                if (diff.differences.size() > before)
                    continue;
                // Same named values, other bytes: reserved fields or padding.
                qsizetype differing = 0;
                for (qsizetype i = 0; i < bank.compiled.size(); ++i)
                    differing += bank.compiled[i] != r.data[i];
                // Example: with three differing bytes, the file side reads 3 followed by the
                // unnamed-bytes text.
                compiledSide = QString::number(bank.compiled.size()) + lang.text(Text::SheetBytes);
                fileSide = QString::number(differing) + lang.text(Text::CompareBytesDifferUnnamed);
            }
            // Set for both the wrong-kind case and the unnamed-bytes case; a missing file keeps
            // its OnlyIn kind.
            d.kind = Kind::Value;
        }
        d.a = bankFilesFirst ? fileSide : compiledSide;
        d.b = bankFilesFirst ? compiledSide : fileSide;
        diff.differences.append(d);
    }
    return diff;
}

// Spelling and Mnemonic always get a note; a Value gets one only when it does not affect the
// images; the OnlyIn kinds get none.
QString differenceNote(const Difference &d, const StringTable &lang)
{
    switch (d.kind) {
    case Kind::Spelling:
        return lang.text(Text::CompareSpelling);
    case Kind::Mnemonic:
        return lang.text(Text::CompareMnemonicOnly);
    case Kind::Value:
        return d.affectsImages ? QString() : lang.text(Text::CompareNotInImages);
    case Kind::OnlyInA:
    case Kind::OnlyInB:
        break;
    }
    return {};
}

namespace {

// A value with a meaning is shown as "value (meaning)".
QString shownValue(const QString &value, const QString &meaning)
{
    return meaning.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, meaning);
}

} // namespace

QString differenceLine(const Difference &d, const StringTable &lang)
{
    // Example: label L, a "5", b "7" with meaning M and no note give "L: 5 | 7 (M)"; a note is
    // added in brackets after two spaces.
    QString line = QStringLiteral("%1: %2 | %3").arg(d.label, shownValue(d.a, d.aMeaning), shownValue(d.b, d.bMeaning));
    const QString note = differenceNote(d, lang);
    if (!note.isEmpty())
        line += QStringLiteral("  [%1]").arg(note);
    return line;
}

// In bank mode there is no summary once any error is listed; otherwise it reads fresh with no
// differences and stale with any. Folder mode gives a summary only when both compiles succeeded:
// equal, images identical, or the names of the bank files that differ.
QString diffSummary(const ConfigDiff &diff, const StringTable &lang)
{
    if (diff.mode == ConfigDiff::Mode::BankFiles) {
        if (!diff.errors.isEmpty())
            return {};
        return lang.text(diff.differences.isEmpty() ? Text::CompareBanksFresh : Text::CompareBanksStale);
    }
    if (!diff.imagesKnown)
        return {};
    if (diff.equal())
        return lang.text(Text::CompareEqual);
    if (!diff.bank1Differs && !diff.bank2Differs)
        return lang.text(Text::CompareImagesIdentical);
    QStringList files;
    if (diff.bank1Differs)
        files << QStringLiteral("bank.bin");
    if (diff.bank2Differs)
        files << QStringLiteral("bank2.bin");
    return lang.text(Text::CompareImagesDiffer) + files.join(QStringLiteral(", "));
}

// Fixed names that do not depend on the language table; a value outside the enum gives an empty
// string.
const char *sectionName(Difference::Section s)
{
    switch (s) {
    case Section::Files: return "files";
    case Section::Parameters: return "parameters";
    case Section::ReadList: return "DeviceNet_IN";
    case Section::WriteList: return "DeviceNet_OUT";
    case Section::Bank1: return "bank.bin";
    case Section::Bank2: return "bank2.bin";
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
    }
    return "";
}

} // namespace ru
