// Writes the manual page of ru40517-cli with its synopsis made from the
// commands' declarations, the ones the usage text is made from: the comment
// line that starts with [synopsis] becomes one synopsis a usage form.
//   ru40517-cli-synopsis PAGE.in PAGE
#include "cli/commandregistry.h"
#include "cli/networkmodule.h"
#include "core/version.h"

#include <QFile>
#include <QString>

#include <cstdio>

using namespace ru::cli;

extern "C" NetworkCommands *ru40517NewNetworkCommands(const char16_t *version);

namespace {

void addSynopsis(QString &roff, const Command &command)
{
    if (const auto *declared = dynamic_cast<const DeclaredCommand *>(&command)) {
        if (!roff.isEmpty())
            roff += QLatin1String(".br\n");
        roff += synopsisRoff(declared->declared());
    } else if (const auto *group = dynamic_cast<const CommandGroup *>(&command)) {
        for (const auto &c : group->commands())
            addSynopsis(roff, *c);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: ru40517-cli-synopsis PAGE.in PAGE\n", stderr);
        return 2;
    }
    QString roff;
    for (const auto &c : localCommands())
        addSynopsis(roff, *c);
    // The network module's commands from its own objects, linked in here.
    const std::unique_ptr<NetworkCommands> network(ru40517NewNetworkCommands(ru::kOwnVersion));
    for (const QString &name : networkCommandNames()) {
        Command *c = network->find(name);
        if (!c) {
            std::fprintf(stderr, "ru40517-cli-synopsis: no network command %s\n", qPrintable(name));
            return 1;
        }
        addSynopsis(roff, *c);
    }

    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ru40517-cli-synopsis: cannot read %s\n", argv[1]);
        return 1;
    }
    QString page = QString::fromUtf8(in.readAll());
    const qsizetype at = page.indexOf(QStringLiteral("\n.\\\" [synopsis]"));
    if (at < 0) {
        std::fprintf(stderr, "ru40517-cli-synopsis: %s has no line .\\\" [synopsis]\n", argv[1]);
        return 1;
    }
    const qsizetype end = page.indexOf(u'\n', at + 1);
    page.replace(at + 1, end - at, roff);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "ru40517-cli-synopsis: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
