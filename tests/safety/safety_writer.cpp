// Saves one kind of file over and over (loop), or once (once), so that the
// test can kill it mid-write or run it in a prepared folder.
//   safety_writer loop KIND DIR
//   safety_writer once KIND DIR WHICH
#include "safety_kinds.h"
#include "testutil.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("loop")) {
        // Whatever the contents cost to build is paid before the test starts
        // its clock.
        for (const QString &f : ru::safety::findKind(a[2]).files)
            ru::safety::expected(a[2], f, 0);
        std::puts("ready");
        std::fflush(stdout);
        for (int i = 0;; i ^= 1) {
            const ru::SaveResult r = ru::safety::write(a[2], a[3], i);
            if (!r.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(ru::test::faultWords(r)));
                return 1;
            }
        }
    }
    if (a.size() >= 5 && a[1] == QLatin1String("once")) {
        const ru::SaveResult r = ru::safety::write(a[2], a[3], a[4].toInt());
        std::printf("%s\n", r.ok() ? "ok" : qPrintable(ru::test::faultWords(r)));
        return r.ok() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: safety_writer loop KIND DIR | once KIND DIR WHICH\n");
    return 2;
}
