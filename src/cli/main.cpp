// ru40517-cli: the configuration image and the checks of the configurator,
// without its windows, for scripts and build machines.
#include "cli/commandregistry.h"
#include "cli/languagechoice.h"
#include "cli/output.h"
#include "core/version.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ru;
using namespace ru::cli;

namespace {

// The usage text: this frame around each command's own lines.
QString usageText(const CommandList &commands)
{
    QString text = QStringLiteral(
        "Usage: ru40517-cli COMMAND [OPTION...] ARGUMENT...\n"
        "Compiles, checks, compares and documents RU40517 configurations without the configurator's window.\n"
        "\n"
        "Commands:\n");
    for (const auto &c : commands)
        text += c->usage();
    text += QStringLiteral(
        "  --help                show this text\n"
        "  --version             show the version\n"
        "\n"
        "Several folders are each reported under their name. A folder that is not a configuration\n"
        "(neither ParGen.xml nor sdo.xml in it) is reported and skipped. compile and import write\n"
        "only into a configuration, or a new one in a PROJECTS folder (nothing in its bin but\n"
        "bank.bin, bank2.bin, update.log). An output file is never ParGen.xml, sdo.xml or in a bin\n"
        "folder of a configuration; - is standard output.\n"
        "--json prints one JSON document on standard output instead of the lines.\n"
        "\n"
        "Exit status, the worst of all folders: 0 done and nothing found (diff: equal),\n"
        "1 a fault or an error (diff: different), 2 wrong usage (diff: a folder that can not be compared).\n");
    return text;
}

int run(int argc, char *argv[])
{
    QStringList args;
    args.reserve(argc);
    for (int i = 1; i < argc; ++i) {
        // A name that is not UTF-8 (a folder from a Windows archive) cannot
        // be reached through a decoded text: say so rather than "does not
        // exist".
        const QByteArrayView raw(argv[i]);
        if (!raw.isValidUtf8()) {
            QString shown;
            for (const char *p = argv[i]; *p; ++p)
                shown += uchar(*p) < 0x80 ? QString(QLatin1Char(*p))
                                          : QStringLiteral("\\x") + QString::number(uchar(*p), 16).toUpper();
            err(QStringLiteral("%1: the name is not valid UTF-8; rename it (for example with convmv) to use it")
                    .arg(shown));
            return cli::Fault;
        }
        args << QString::fromUtf8(raw);
    }

    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    warnOfUnknownLanguage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
        if (!args.isEmpty())
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(usageText(allCommands()));
        return Ok;
    }
    if (cmd == QLatin1String("--version")) {
        if (!args.isEmpty())
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(QString::fromUtf16(kOwnVersion) + u'\n');
        return Ok;
    }
    if (const std::unique_ptr<Command> command = commandNamed(cmd))
        return command->start(args);
    return usageError(QStringLiteral("unknown command '%1'").arg(cmd));
}

} // namespace

int main(int argc, char *argv[])
{
    int status = run(argc, argv);
    // Output that never reached its file (a full disk) is a failure, not a
    // result: the standard streams would only drop the error at exit.
    const bool flushed = std::fflush(stdout) == 0;
    const int error = flushed ? 0 : errno;
    if (!flushed || std::ferror(stdout)) {
        QString why = QStringLiteral("ru40517-cli: writing standard output failed");
        if (error)
            why += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        err(why);
        status = std::max<int>(status, cli::Fault);
    }
    std::fflush(stderr);
#ifdef RU_SANITIZED
    // The leak check runs at exit.
    return status;
#else
    // Everything a command writes is closed by now; the destructors of the
    // process's statics and libraries would only page code in to free
    // memory the system takes back anyway.
    std::_Exit(status);
#endif
}
