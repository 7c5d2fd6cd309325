/*
 * Runs the compile, check, diff, sheet and inspect commands. Each one parses its arguments with
 * parse, refuses wrong usage before touching any folder, then handles its operands one by one,
 * classifying each folder with folderKind and reporting through a Reporter so that lines carry the
 * operand's name once there are several. A fault in one operand is reported and the loop goes on
 * with the next; the command returns the highest status seen, with Ok below Fault below Usage.
 * With --json nothing is printed per operand: one object per operand is collected and a single
 * document is printed after the loop.
 */
#include "cli/plantcommands.h"
#include "cli/langcommands.h"

#include "core/app/appstate.h"
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/io/readfile.h"
#include "core/lang/stringtable.h"
#include "core/plant/configdiff.h"
#include "core/plant/foldercheck.h"
#include "core/plant/plantfolder.h"
#include "core/lang/texts.h"
#include "core/plant/sheetdata.h"
#include "cli/sheetloader.h"
#include "core/io/savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>

namespace ru::cli {

namespace {

// The arguments of one command: its operands and the options it knows.
struct Args {
    // Non-options in the order given, including a bare "-" and everything after "--".
    QStringList operands;
    bool json = false;
    bool bin = false;
    // Stays null when -o was not given; sheetCommand tests isNull to tell "not given" from a given
    // name.
    QString output;
    // Empty when parsing succeeded; otherwise it holds the message for usageError and the other
    // fields are only partly filled.
    QString error; // wrong usage
};

// Each allow flag makes one option known; an option the command does not allow is reported as
// unknown, exactly like a misspelt one.
Args parse(const QStringList &args, bool allowJson, bool allowBin, bool allowOutput)
{
    Args a;
    // Set by "--": from then on even words that start with '-' are operands, so `-- --json` gives
    // the operand "--json".
    bool operandsOnly = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &s = args[i];
        // A lone "-" is an operand, not an option.
        if (operandsOnly || !s.startsWith(u'-') || s == u"-") {
            a.operands << s;
        } else if (s == u"--") {
            operandsOnly = true;
        } else if (allowJson && s == u"--json") {
            a.json = true;
        } else if (allowBin && s == u"--bin") {
            a.bin = true;
        } else if (allowOutput && (s == u"-o" || s == u"--output")) {
            // Refused when no FILE follows, or when -o or --output was already given once (the
            // output is then no longer null).
            if (i + 1 >= args.size() || !a.output.isNull()) {
                a.error = QStringLiteral("%1 takes one FILE").arg(s);
                return a;
            }
            // Consumes the next argument even if it starts with '-', so `-o --json` names a file
            // called "--json".
            a.output = args[++i];
        } else {
            a.error = QStringLiteral("unknown option '%1'").arg(s);
            return a;
        }
    }
    return a;
}

void printJson(const QJsonObject &doc)
{
    // The UTF-8 text from QJsonDocument is decoded and written through out, which re-encodes it to
    // the local 8-bit encoding.
    out(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
}

// Reports every line of a folder under its name once there are several.
struct Reporter {
    // True only when the command has more than one operand (or more than one pair for diff); only
    // then do lines get the "name: " prefix.
    bool several = false;
    QString name;
    QString prefix() const { return several ? name + QStringLiteral(": ") : QString(); }
    // Adds the line end itself and goes to standard output; error goes to standard error, where
    // err adds the line end.
    void line(const QString &s) const { out(prefix() + s + u'\n'); }
    void error(const QString &s) const { err(prefix() + s); }
};

} // namespace

// ---------------------------------------------------------------- compile

int compileCommand(const QStringList &argList)
{
    // compile knows no options at all; any word starting with '-' other than "-" or "--" is a
    // usage error.
    const Args a = parse(argList, false, false, false);
    if (!a.error.isEmpty())
        return usageError(a.error);
    if (a.operands.isEmpty())
        return usageError(QStringLiteral("compile takes one or more DIR"));
    // Raised to Fault by any failed folder; later folders are still compiled.
    int worst = Ok;
    for (const QString &arg : a.operands) {
        const Reporter rep{a.operands.size() > 1, reportName(arg)};
        const FolderKind kind = folderKind(arg);
        if (kind != FolderKind::Configuration) {
            // Anything but a configuration folder (bank files, a missing path, a file) is refused
            // here.
            rep.error(faultWords(notAConfigurationReason(arg, kind)));
            worst = std::max(worst, int(Fault));
            continue;
        }
        // An empty text means no fault: the folder can be written into.
        if (const QString why = faultWords(writableConfigurationFault(arg)); !why.isEmpty()) {
            rep.error(why);
            worst = std::max(worst, int(Fault));
            continue;
        }
        const QString dir = QDir::cleanPath(arg);
        ConfigImage image;
        // Both sources are read from the cleaned folder path: ParGen.xml and sdo.xml.
        const CompileResult c = image.compile(joinPath(dir, QStringLiteral("ParGen.xml")),
                                                     joinPath(dir, QStringLiteral("sdo.xml")));
        if (!c) {
            rep.error(c.error);
            worst = std::max(worst, int(Fault));
            continue;
        }
        // Only reached after a successful compile, so bank files are never written from a failed
        // image.
        if (const SaveResult s = image.saveBankFiles(dir); !s) {
            rep.error(faultWords(s.fault()));
            worst = std::max(worst, int(Fault));
            continue;
        }
        const QString bin = joinPath(dir, QStringLiteral("bin"));
        // Printed without the Reporter prefix; the full paths already tell which folder they
        // belong to.
        out(QStringLiteral("%1: %2 bytes\n%3: %4 bytes\n")
                .arg(joinPath(bin, QStringLiteral("bank.bin")))
                .arg(image.bank1Length)
                .arg(joinPath(bin, QStringLiteral("bank2.bin")))
                .arg(image.bank2Length));
    }
    return worst;
}

// ---------------------------------------------------------------- check

int checkCommand(const QStringList &argList)
{
    // check accepts --json only.
    const Args a = parse(argList, true, false, false);
    if (!a.error.isEmpty())
        return usageError(a.error);
    if (a.operands.isEmpty())
        return usageError(QStringLiteral("check takes one or more DIR"));
    // Loaded once and shared by every folder's checks and warnings.
    const StringTable lang = chosenLanguageTexts();
    int worst = Ok;
    QJsonArray folders;
    for (const QString &arg : a.operands) {
        const Reporter rep{a.operands.size() > 1, reportName(arg)};
        // Every folder gets an entry in the JSON array, skipped ones included.
        QJsonObject f{{QStringLiteral("folder"), rep.name}};
        const FolderKind kind = folderKind(arg);
        if (kind != FolderKind::Configuration) {
            const QString why = faultWords(notAConfigurationReason(arg, kind));
            f.insert(QStringLiteral("status"), QStringLiteral("skipped"));
            f.insert(QStringLiteral("reason"), why);
            f.insert(QStringLiteral("exitStatus"), int(Fault));
            folders.append(f);
            // With --json the refusal appears only in the document, not on standard error.
            if (!a.json)
                rep.error(why);
            worst = std::max(worst, int(Fault));
            continue;
        }
        const QList<CheckFault> faults = checkConfiguration(QDir::cleanPath(arg), lang);
        // A missing firmware file is the installation's, not the
        // configuration's: said, but the status stays the files' own.
        const QStringList warnings = firmwareWarnings(QDir::cleanPath(arg), lang);
        // Only faults decide the status; warnings never do.
        const int status = faults.isEmpty() ? Ok : Fault;
        worst = std::max(worst, status);
        if (a.json) {
            QJsonArray list;
            for (const CheckFault &c : faults) {
                QJsonObject o{{QStringLiteral("file"), c.file},
                              {QStringLiteral("message"), c.message ? QJsonValue(c.message) : QJsonValue()},
                              {QStringLiteral("text"), c.text}};
                if (!c.element.isEmpty())
                    o.insert(QStringLiteral("element"), c.element);
                // Line and field belong to a list row, so they are written only when the fault
                // names a list.
                if (!c.list.isEmpty()) {
                    o.insert(QStringLiteral("list"), c.list);
                    o.insert(QStringLiteral("line"), c.line);
                    if (!c.field.isEmpty())
                        o.insert(QStringLiteral("field"), c.field);
                }
                list.append(o);
            }
            f.insert(QStringLiteral("status"), faults.isEmpty() ? QStringLiteral("ok") : QStringLiteral("faults"));
            f.insert(QStringLiteral("exitStatus"), status);
            f.insert(QStringLiteral("faults"), list);
            if (!warnings.isEmpty())
                f.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(warnings));
            folders.append(f);
        } else {
            for (const CheckFault &c : faults)
                rep.line(c.text);
            for (const QString &w : warnings)
                rep.line(w);
            // A single clean folder prints nothing at all; with several, "ok" marks the ones that
            // passed.
            if (faults.isEmpty() && rep.several)
                rep.line(QStringLiteral("ok"));
        }
    }
    // Printed once after every folder, with the worst status repeated at the top.
    if (a.json)
        printJson({{QStringLiteral("command"), QStringLiteral("check")},
                   {QStringLiteral("exitStatus"), worst},
                   {QStringLiteral("folders"), folders}});
    return worst;
}

// ---------------------------------------------------------------- diff

namespace {

// Section and kind go out by their fixed names; the meanings, the positive line numbers and the
// note appear only when present.
QJsonObject differenceJson(const Difference &d, const StringTable &lang)
{
    QJsonObject o{{QStringLiteral("section"), QLatin1String(sectionName(d.section))},
                  {QStringLiteral("kind"), QLatin1String(kindName(d.kind))},
                  {QStringLiteral("path"), d.path},
                  {QStringLiteral("label"), d.label},
                  {QStringLiteral("a"), d.a},
                  {QStringLiteral("b"), d.b},
                  {QStringLiteral("affectsImages"), d.affectsImages}};
    if (!d.aMeaning.isEmpty())
        o.insert(QStringLiteral("aMeaning"), d.aMeaning);
    if (!d.bMeaning.isEmpty())
        o.insert(QStringLiteral("bMeaning"), d.bMeaning);
    if (d.lineA > 0)
        o.insert(QStringLiteral("lineA"), d.lineA);
    if (d.lineB > 0)
        o.insert(QStringLiteral("lineB"), d.lineB);
    if (const QString note = differenceNote(d, lang); !note.isEmpty())
        o.insert(QStringLiteral("note"), note);
    return o;
}

// One comparison; returns its exit status. With `ownBin`, `b` is the bin
// folder of configuration `a`, whatever it holds (a missing one holds no
// bank files), and the comparison is reported under `a`.
int comparePair(const QString &a, const QString &b, bool ownBin, bool json, bool several, const StringTable &lang,
                QJsonArray &comparisons)
{
    // Without ownBin the first operand is shared by every pair, so the second one names the
    // report; with ownBin the pair belongs to configuration a.
    const Reporter rep{several, reportName(ownBin ? a : b)};
    QJsonObject c{{QStringLiteral("a"), reportName(a)}, {QStringLiteral("b"), reportName(b)}};
    const FolderKind ka = folderKind(a);
    // With ownBin b is treated as bank files whatever it holds, and its own kind is never asked.
    const FolderKind kb = ownBin ? FolderKind::BankFiles : folderKind(b);
    // Only a configuration or a folder of bank files can take part in a comparison.
    const auto comparable = [](FolderKind k) { return k == FolderKind::Configuration || k == FolderKind::BankFiles; };
    QString refusal;
    // With --bin the operand itself must be a configuration; this reason takes precedence over the
    // later checks.
    if (ownBin && ka != FolderKind::Configuration)
        refusal = faultWords(notAConfigurationReason(a, ka));
    // The first operand that cannot take part, a before b, gives the reason; a path that is no
    // folder at all gets the fuller fault text.
    for (const auto &[path, kind] : {std::pair{a, ka}, std::pair{b, kb}}) {
        if (refusal.isEmpty() && !comparable(kind))
            refusal = kind == FolderKind::NotAFolder
                          ? faultWords(notAConfigurationReason(path, kind))
                          : QStringLiteral("%1 is neither a configuration folder nor a folder of bank files")
                                .arg(QDir::toNativeSeparators(path));
    }
    // Two folders of bank files alone have no configuration to compare against, so they are
    // refused too.
    if (refusal.isEmpty() && ka == FolderKind::BankFiles && kb == FolderKind::BankFiles)
        refusal = QStringLiteral("%1 and %2 both hold bank files only: compare them with inspect or cmp")
                      .arg(QDir::toNativeSeparators(a), QDir::toNativeSeparators(b));
    if (!refusal.isEmpty()) {
        c.insert(QStringLiteral("status"), QStringLiteral("skipped"));
        c.insert(QStringLiteral("reason"), refusal);
        // A refused pair counts as wrong usage (2), which outranks Fault in the worst status.
        c.insert(QStringLiteral("exitStatus"), int(Usage));
        comparisons.append(c);
        if (!json)
            rep.error(refusal);
        return Usage;
    }

    // The configuration always goes first to diffWithBankFiles; the flag is true when the bank
    // files were the first operand.
    const ConfigDiff diff = ka == FolderKind::Configuration && kb == FolderKind::Configuration
                                ? diffConfigurations(QDir::cleanPath(a), QDir::cleanPath(b), lang)
                            : ka == FolderKind::Configuration
                                ? diffWithBankFiles(QDir::cleanPath(a), QDir::cleanPath(b), false, lang)
                                : diffWithBankFiles(QDir::cleanPath(b), QDir::cleanPath(a), true, lang);
    // Equal means Ok; any difference makes the pair Fault.
    const int status = diff.equal() ? Ok : Fault;
    const QString summary = diffSummary(diff, lang);
    if (json) {
        QJsonArray differences;
        for (const Difference &d : diff.differences)
            differences.append(differenceJson(d, lang));
        c.insert(QStringLiteral("mode"), diff.mode == ConfigDiff::Mode::Configurations ? QStringLiteral("configurations")
                                                                                        : QStringLiteral("bankFiles"));
        c.insert(QStringLiteral("status"), diff.equal() ? QStringLiteral("equal") : QStringLiteral("different"));
        c.insert(QStringLiteral("exitStatus"), status);
        // Whether the images are known and differ exists only between two configurations.
        if (diff.mode == ConfigDiff::Mode::Configurations) {
            QJsonObject images{{QStringLiteral("known"), diff.imagesKnown}};
            if (diff.imagesKnown) {
                images.insert(QStringLiteral("bank.bin"), diff.bank1Differs ? QStringLiteral("differ") : QStringLiteral("same"));
                images.insert(QStringLiteral("bank2.bin"), diff.bank2Differs ? QStringLiteral("differ") : QStringLiteral("same"));
            }
            c.insert(QStringLiteral("images"), images);
        } else if (diff.errors.isEmpty()) {
            c.insert(QStringLiteral("bankFiles"), diff.differences.isEmpty() ? QStringLiteral("fresh") : QStringLiteral("stale"));
        }
        if (!summary.isEmpty())
            c.insert(QStringLiteral("summary"), summary);
        c.insert(QStringLiteral("differences"), differences);
        c.insert(QStringLiteral("errors"), QJsonArray::fromStringList(diff.errors));
        comparisons.append(c);
    } else {
        // Differences and the summary go to standard output, errors to standard error.
        for (const Difference &d : diff.differences)
            rep.line(differenceLine(d, lang));
        for (const QString &e : diff.errors)
            rep.error(e);
        if (!summary.isEmpty())
            rep.line(summary);
    }
    return status;
}

} // namespace

int diffCommand(const QStringList &argList)
{
    // diff accepts --json and --bin.
    const Args a = parse(argList, true, true, false);
    if (!a.error.isEmpty())
        return usageError(a.error);
    // With --bin one DIR is enough; otherwise a first folder and at least one to compare with it.
    if (a.bin ? a.operands.isEmpty() : a.operands.size() < 2)
        return usageError(a.bin ? QStringLiteral("diff --bin takes one or more DIR")
                                : QStringLiteral("diff takes two folders, or one and further ones to compare with it"));
    const StringTable lang = chosenLanguageTexts();
    QList<std::pair<QString, QString>> pairs;
    // With --bin each DIR is paired with its own bin subfolder: `diff --bin A B` gives (A, A/bin)
    // and (B, B/bin).
    if (a.bin) {
        for (const QString &dir : a.operands)
            pairs.append({dir, joinPath(QDir::cleanPath(dir), QStringLiteral("bin"))});
    } else {
        // Otherwise the first operand is compared with each other one: `diff A B C` gives (A, B)
        // and (A, C).
        for (qsizetype i = 1; i < a.operands.size(); ++i)
            pairs.append({a.operands.first(), a.operands[i]});
    }
    int worst = Ok;
    QJsonArray comparisons;
    // Prefixes appear once there are several pairs, even when they all share a first folder.
    for (const auto &[x, y] : pairs)
        worst = std::max(worst, comparePair(x, y, a.bin, a.json, pairs.size() > 1, lang, comparisons));
    if (a.json)
        printJson({{QStringLiteral("command"), QStringLiteral("diff")},
                   {QStringLiteral("exitStatus"), worst},
                   {QStringLiteral("comparisons"), comparisons}});
    return worst;
}

// ---------------------------------------------------------------- sheet

int sheetCommand(const QStringList &argList)
{
    // sheet accepts -o/--output only.
    const Args a = parse(argList, false, false, true);
    if (!a.error.isEmpty())
        return usageError(a.error);
    if (a.operands.isEmpty())
        return usageError(QStringLiteral("sheet takes one or more DIR"));
    // With several folders -o names the folder the sheets go to.
    const bool toFolder = a.operands.size() > 1;
    // "-" is standard output, never a file of that name.
    const bool toStdout = a.output == u"-";
    // "-" as a folder would be nonsense: several sheets cannot share standard output.
    if (toFolder && toStdout)
        return usageError(QStringLiteral("with several DIR, -o names an existing folder, not standard output"));
    // With several folders and no -o the sheets go to the current folder.
    if (toFolder && !a.output.isNull() && !QFileInfo(a.output).isDir())
        return usageError(QStringLiteral("with several DIR, -o names an existing folder"));

    QString moduleError;
    // Loaded before any folder, so a missing or refused module fails the command at once with no
    // folder processed.
    const std::unique_ptr<SheetPrinter> printer = loadSheetPrinter(moduleError);
    if (!printer) {
        err(moduleError);
        return Fault;
    }

    const StringTable lang = chosenLanguageTexts();
    // Read once so every sheet of one run carries the same time.
    const QDateTime now = QDateTime::currentDateTime();
    int worst = Ok;
    QStringList written;
    for (const QString &arg : a.operands) {
        const Reporter rep{a.operands.size() > 1, reportName(arg)};
        const FolderKind kind = folderKind(arg);
        if (kind != FolderKind::Configuration) {
            rep.error(faultWords(notAConfigurationReason(arg, kind)));
            worst = std::max(worst, int(Fault));
            continue;
        }
        const SheetLoad load = loadSheetData(QDir::cleanPath(arg), lang, now);
        if (!load.ok) {
            rep.error(load.error);
            worst = std::max(worst, int(Fault));
            continue;
        }
        const QString fileName = load.data.name + QStringLiteral(".pdf");
        // Several folders: FOLDER/NAME.pdf, where FOLDER is -o or "."; one folder: the -o name as
        // given, or NAME.pdf in the current folder. For example `sheet A B -o out` writes A's
        // sheet named X to out/X.pdf.
        const QString pdf = toFolder ? joinPath(a.output.isNull() ? QStringLiteral(".") : a.output, fileName)
                                     : (a.output.isNull() ? fileName : a.output);
        // Two configurations of one name (from different folders) would
        // write one sheet over the other.
        const QString canonical = QFileInfo(pdf).absoluteFilePath();
        // The later folder is refused and the earlier sheet kept.
        if (written.contains(canonical)) {
            rep.error(QStringLiteral("%1 is already the sheet of another folder named %2; not written again")
                          .arg(QDir::toNativeSeparators(pdf), load.data.name));
            worst = std::max(worst, int(Fault));
            continue;
        }
        // Only reached with a single folder, since several folders with "-" are refused above; the
        // page count is not reported here.
        if (toStdout) {
            int pages = 0;
            const QByteArray bytes = printer->pdf(load.data, lang, &pages);
            if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
                || std::fflush(stdout) != 0) {
                rep.error(QStringLiteral("Cannot write the sheet to standard output"));
                worst = std::max(worst, int(Fault));
            }
            continue;
        }
        // Checked before the PDF is drawn; an empty text means the file can be written.
        if (const QString why = faultWords(outputFileFault(pdf)); !why.isEmpty()) {
            rep.error(why);
            worst = std::max(worst, int(Fault));
            continue;
        }
        // Recorded before the save, so a later folder of the same name is refused even when this
        // save fails.
        written << canonical;
        int pages = 0;
        if (const SaveResult s = saveFileWhole(pdf, printer->pdf(load.data, lang, &pages)); !s) {
            rep.error(faultWords(s.fault()));
            worst = std::max(worst, int(Fault));
            continue;
        }
        // "1 page", otherwise "N pages".
        out(QStringLiteral("%1: %2 page%3\n").arg(QDir::toNativeSeparators(pdf)).arg(pages).arg(pages == 1 ? "" : "s"));
    }
    return worst;
}

// ---------------------------------------------------------------- inspect

int inspectCommand(const QStringList &argList)
{
    // inspect accepts --json only; its operands are files, not folders.
    const Args a = parse(argList, true, false, false);
    if (!a.error.isEmpty())
        return usageError(a.error);
    if (a.operands.isEmpty())
        return usageError(QStringLiteral("inspect takes one or more FILE"));
    // The longest bank.bin that its 16-bit row counts can describe is under
    // 800 kB; anything longer, and anything but a regular file (a pipe, a
    // device that never ends), is refused before it is read.
    constexpr qint64 kLargestBank = 24 + 6 * 2 * 65535;
    // 24 + 6 * 2 * 65535 = 786444 bytes is the limit handed to the reader.
    int worst = Ok;
    QJsonArray files;
    for (const QString &path : a.operands) {
        const Reporter rep{a.operands.size() > 1, reportName(path)};
        QJsonObject f{{QStringLiteral("file"), reportName(path)}};
        QString refusal;
        // Only regular files are read, and never beyond the limit.
        const Result<QByteArray> r = readRegularFile(path, kLargestBank);
        BankDescription d;
        // Too long for either bank file: refused as neither, without its bytes being read.
        if (!r && r.fault().kind == FaultKind::ReadTooLarge) {
            refusal = QStringLiteral("%1 is neither bank2.bin nor bank.bin: it is longer than either can be (%2 bytes)")
                          .arg(QDir::toNativeSeparators(path))
                          .arg(kLargestBank);
        } else if (!r) {
            // A missing path is told apart as a folder or as nothing there; any other read fault
            // keeps its own words.
            refusal = !r.missing() ? faultWords(r.fault())
                                   : QStringLiteral("Cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(path),
                                          QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                                  : QStringLiteral("no such file"));
        } else {
            d = describeBank(*r);
            // describeBank's text says what the bytes look like instead, and that becomes the
            // refusal.
            if (d.kind == BankDescription::Kind::Neither)
                refusal = QStringLiteral("%1 is %2").arg(QDir::toNativeSeparators(path), d.text);
        }
        if (!refusal.isEmpty()) {
            f.insert(QStringLiteral("error"), refusal);
            // Every refusal here is Fault, not Usage: the file was named correctly but is not a
            // bank file.
            f.insert(QStringLiteral("exitStatus"), int(Fault));
            files.append(f);
            if (!a.json)
                rep.error(refusal);
            worst = std::max(worst, int(Fault));
            continue;
        }
        // A bank file whose fields break its rules is described fully and still makes the status
        // Fault.
        const int status = d.faults.isEmpty() ? Ok : Fault;
        worst = std::max(worst, status);
        if (a.json) {
            QJsonArray fields;
            for (const BankField &field : d.fields) {
                QJsonObject o{{QStringLiteral("name"), field.name}, {QStringLiteral("value"), field.value}};
                if (!field.meaning.isEmpty())
                    o.insert(QStringLiteral("meaning"), field.meaning);
                fields.append(o);
            }
            f.insert(QStringLiteral("kind"), d.kind == BankDescription::Kind::Bank1 ? QStringLiteral("bank.bin")
                                                                                    : QStringLiteral("bank2.bin"));
            // The size in bytes of the file as read, which is at most the limit.
            f.insert(QStringLiteral("size"), r->size());
            f.insert(QStringLiteral("fields"), fields);
            f.insert(QStringLiteral("faults"), QJsonArray::fromStringList(d.faults));
            f.insert(QStringLiteral("exitStatus"), status);
            files.append(f);
        } else {
            // A header line separates the files only when there are several.
            if (rep.several)
                out(QStringLiteral("== %1\n").arg(rep.name));
            // d.text is written as it comes; out adds no line end.
            out(d.text);
            for (const QString &fault : d.faults)
                out(QStringLiteral("fault: %1\n").arg(fault));
        }
    }
    if (a.json)
        printJson({{QStringLiteral("command"), QStringLiteral("inspect")},
                   {QStringLiteral("exitStatus"), worst},
                   {QStringLiteral("files"), files}});
    return worst;
}

} // namespace ru::cli
