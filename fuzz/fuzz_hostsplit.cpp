#include "core/text/inttext.h"
#include "device/echocheck.h"
#include "device/updatejob.h"

#include <QHostAddress>
#include <QString>

#include <arpa/inet.h>

// A typed or stored address: how the update dialog splits it into its four
// edits and how the echo check takes the text the edits join to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    std::array<QString, 4> parts;
    if (ru::splitIpAddress(text, parts)) {
        for (const QString &p : parts) {
            const qint32 v = ru::intTextOr(p, 1000);
            if (v < 0 || v > 255)
                __builtin_trap();
        }
        // The parts joined again split into the same parts.
        std::array<QString, 4> again;
        const QString joined = parts[0] + '.' + parts[1] + '.' + parts[2] + '.' + parts[3];
        if (!ru::splitIpAddress(joined, again) || again != parts)
            __builtin_trap();
        ru::classifyHost(joined);
    }

    quint32 address = 0;
    const ru::HostKind kind = ru::classifyHost(text, &address);
    // A plain dotted quad is the address the C library reads in it.
    const QByteArray latin1 = text.toLatin1();
    in_addr plain{};
    if (QString::fromLatin1(latin1) == text && !latin1.contains('\0')
        && ::inet_pton(AF_INET, latin1.constData(), &plain) == 1
        && (kind != ru::HostKind::Address || address != ntohl(plain.s_addr)))
        __builtin_trap();
    switch (kind) {
    case ru::HostKind::Address: {
        // An address written out in the usual form is that same address.
        quint32 back = 0;
        if (ru::classifyHost(QHostAddress(address).toString(), &back) != ru::HostKind::Address || back != address)
            __builtin_trap();
        break;
    }
    case ru::HostKind::Name:
        // Nothing that could be sent to a name server as a number.
        if (text.isEmpty() || text.size() > 253 || text.front() == '.' || text.back() == '.')
            __builtin_trap();
        break;
    case ru::HostKind::Invalid:
        break;
    }
    return 0;
}
