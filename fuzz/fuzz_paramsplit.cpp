#include "core/io/paths.h"
#include "device/programrunner.h"
#include "device/updatejob.h"

#include <QString>

// The argument line of an external program, and the serial updater's line
// built around paths the user chose.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Quotes group and vanish: every argument, quoted, splits back to itself.
    const QStringList args = ru::splitParameterText(text);
    QString line;
    for (const QString &a : args) {
        if (a.contains('"'))
            __builtin_trap();
        line += '"' + a + "\" ";
    }
    if (ru::splitParameterText(line) != args)
        __builtin_trap();

    // Any two folders without a double quote reach the updater as two
    // arguments, exactly.
    const qsizetype cut = text.indexOf(QChar(0));
    const QString master = cut < 0 ? text : text.left(cut);
    const QString project = cut < 0 ? QString() : text.mid(cut + 1);
    const ru::SerialJob job = ru::serialJobLine(QStringLiteral("ttyS0"), 0, true, master, project);
    if (master.contains('"') || project.contains('"')) {
        if (!job.error)
            __builtin_trap();
        return 0;
    }
    const QStringList got = ru::splitParameterText(job.line);
    const QStringList want{QStringLiteral("/dev/ttyS0"), QStringLiteral("FW"), QStringLiteral("FR"),
                           QStringLiteral("PW"), QStringLiteral("PR"),
                           ru::joinPath(master, QStringLiteral("sim40517.sim")),
                           ru::joinPath(project, QStringLiteral("bin")) + '/'};
    if (job.error || got != want)
        __builtin_trap();
    return 0;
}
