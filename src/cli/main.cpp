// ru40517-cli: the configuration image and the checks of the configurator,
// without its windows, for scripts and build machines.
#include "cli/mapcommands.h"
#include "core/access/accesscheck.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/io/readfile.h"
#include "core/lang/stringtable.h"
#include "core/pargen/pargen.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>

using namespace ru;

namespace {

enum Exit { Ok = 0, Fault = 1, Usage = 2 };

const char kUsage[] =
    "Usage: ru40517-cli COMMAND ARGUMENT\n"
    "Compiles, checks and inspects RU40517 configurations without the configurator's window.\n"
    "\n"
    "Commands:\n"
    "  compile DIR    compile DIR/ParGen.xml and DIR/sdo.xml, as \"Update Device\" does,\n"
    "                 into DIR/bin/bank.bin and DIR/bin/bank2.bin\n"
    "  check DIR      run the checks of the communication parameters and of the access\n"
    "                 map on the stored values and print every fault, one a line\n"
    "  inspect FILE   decode a bank.bin or bank2.bin and verify it\n"
    RU_MAP_COMMANDS_USAGE
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done and nothing found, 1 a fault or an error, 2 wrong usage.\n";

void out(const QString &s)
{
    const QByteArray b = s.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void err(const QString &s)
{
    const QByteArray b = (s + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int usageError(const QString &why)
{
    err(QStringLiteral("ru40517-cli: %1").arg(why));
    err(QStringLiteral("Try 'ru40517-cli --help'."));
    return Usage;
}

// The configuration folder, or an empty text after reporting why not.
QString configFolder(const QString &arg)
{
    if (!QFileInfo(arg).isDir()) {
        err(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(arg)));
        return {};
    }
    // Guards against a mistyped folder ("/", PROJECTS): compiling there would
    // plant a bin folder in it. A link or a special file counts as present;
    // its reader reports it.
    const auto holds = [&](const char *name) {
        const QFileInfo f(QDir(arg).filePath(QLatin1String(name)));
        return f.exists() || f.isSymLink();
    };
    if (!holds("ParGen.xml") && !holds("sdo.xml")) {
        err(QStringLiteral("%1 is not a configuration folder: it holds neither ParGen.xml nor sdo.xml")
                .arg(QDir::toNativeSeparators(arg)));
        return {};
    }
    return QDir::cleanPath(arg);
}

int compile(const QString &arg)
{
    const QString dir = configFolder(arg);
    if (dir.isEmpty())
        return Fault;
    ConfigImage image;
    const CompileResult c = image.compile(joinPath(dir, QStringLiteral("ParGen.xml")),
                                                 joinPath(dir, QStringLiteral("sdo.xml")));
    if (!c) {
        err(c.error);
        return Fault;
    }
    const SaveResult s = image.saveBankFiles(dir);
    if (!s) {
        err(s.error);
        return Fault;
    }
    const QString bin = joinPath(dir, QStringLiteral("bin"));
    out(QStringLiteral("%1: %2 bytes\n%3: %4 bytes\n")
            .arg(joinPath(bin, QStringLiteral("bank.bin")))
            .arg(image.bank1Length)
            .arg(joinPath(bin, QStringLiteral("bank2.bin")))
            .arg(image.bank2Length));
    return Ok;
}

int check(const QString &arg)
{
    const QString dir = configFolder(arg);
    if (dir.isEmpty())
        return Fault;
    StringTable lang;
    lang.reset();
    QStringList faults;

    const QString parGenPath = joinPath(dir, QStringLiteral("ParGen.xml"));
    const ParGenLoad p = readParGen(parGenPath);
    if (p.exists && !p.ok) {
        faults << p.error;
    } else {
        for (int n : allParGenFaults(p.values))
            faults << lang.text(n);
    }

    const SdoLoad s = readSdo(joinPath(dir, QStringLiteral("sdo.xml")));
    if (s.exists && !s.ok) {
        faults << s.error;
    } else if (s.ok) {
        const int byteIn = byteCountFromParGen(parGenPath, "DN_NB_IN");
        const int byteOut = byteCountFromParGen(parGenPath, "DN_NB_OUT");
        for (const AccessFault &f : allAccessFaults(s.map.in, s.map.out, byteIn, byteOut, lang))
            faults << f.text;
    }

    for (const QString &f : faults)
        out(f + u'\n');
    return faults.isEmpty() ? Ok : Fault;
}

int inspect(const QString &path)
{
    // The longest bank.bin that its 16-bit row counts can describe is under
    // 800 kB; anything longer, and anything but a regular file (a pipe, a
    // device that never ends), is refused before it is read.
    constexpr qint64 kLargestBank = 24 + 6 * 2 * 65535;
    const ReadResult r = readRegularFile(path, kLargestBank);
    if (r.tooLarge) {
        err(QStringLiteral("%1 is neither bank2.bin nor bank.bin: it is longer than either can be (%2 bytes)")
                .arg(QDir::toNativeSeparators(path))
                .arg(kLargestBank));
        return Fault;
    }
    if (!r.ok) {
        err(r.exists ? r.error
                     : QStringLiteral("Cannot read %1: %2")
                           .arg(QDir::toNativeSeparators(path),
                                QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                        : QStringLiteral("no such file")));
        return Fault;
    }
    const QByteArray &data = r.data;
    const BankDescription d = describeBank(data);
    if (d.kind == BankDescription::Kind::Neither) {
        err(QStringLiteral("%1 is %2").arg(QDir::toNativeSeparators(path), d.text));
        return Fault;
    }
    out(d.text);
    for (const QString &fault : d.faults)
        out(QStringLiteral("fault: %1\n").arg(fault));
    return d.faults.isEmpty() ? Ok : Fault;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString &cmd = args.first();
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(QString::fromLatin1(kUsage));
        return Ok;
    }
    if (cmd == QLatin1String("--version")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(QString::fromUtf16(kOwnVersion) + u'\n');
        return Ok;
    }
    if (cli::isMapCommand(cmd))
        return cli::runMapCommand(args);
    int (*run)(const QString &) = nullptr;
    if (cmd == QLatin1String("compile"))
        run = compile;
    else if (cmd == QLatin1String("check"))
        run = check;
    else if (cmd == QLatin1String("inspect"))
        run = inspect;
    else
        return usageError(QStringLiteral("unknown command '%1'").arg(cmd));
    if (args.size() != 2)
        return usageError(QStringLiteral("%1 takes exactly one %2").arg(cmd, cmd == QLatin1String("inspect")
                                                                               ? QStringLiteral("FILE")
                                                                               : QStringLiteral("DIR")));
    return run(args[1]);
}
