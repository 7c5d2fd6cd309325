#pragma once
// Every window of a whole program, opened one after the other on a
// configuration with both files, in English or in a language file whose
// texts are 60 % longer.
#include "configfixture.h"
#include "programfixture.h"
#include "testutil.h"

#include "ui/app/mainwindow.h"
#include "ui/compare/comparedialog.h"
#include "ui/access/accessmapdialog.h"
#include "ui/pargen/communicationdialog.h"
#include "ui/simulate/trymapwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>

namespace ru::test {

struct WindowCase {
    const char *objectName;
};

inline const QList<WindowCase> &everyWindow()
{
    static const QList<WindowCase> windows{
        {"FVodedoruzFirmWare"},
        {"FNew_Project"},
        {"FOpenConf"},
        {"FAbout"},
        {"FParGen"},
        {"FCompare"},
        {"FComparePick"},
        {"FSoftOptions"},
        {"FBoot"},
        {"FDNetS_ModBusS_Set_Access"},
        {"TFTryMap"},
    };
    return windows;
}

// Each text of the built-in table made 60 % longer with words of its own
// letters, so captions grow as a German file makes them grow.
inline QByteArray longLanguageFile(const AppState &english)
{
    QByteArray file("\xEF\xBB\xBF");
    for (int n = 0; n < StringTable::Size; ++n) {
        const QString text = english.text(n);
        if (text.trimmed().isEmpty())
            continue;
        QString longer = text;
        const int wanted = int(text.size() * 1.6 + 0.5);
        const QString filler = QStringLiteral("longerwordsmake");
        while (longer.size() < wanted)
            longer += (longer.size() + 1 < wanted ? QStringLiteral(" ") : QString())
                      + filler.left(qMax(1, qMin(int(filler.size()), wanted - int(longer.size()) - 1)));
        file += QStringLiteral("STR%1 = %2\n").arg(n).arg(longer).toUtf8();
    }
    return file;
}

// A program in a temporary folder with configurations "Line 1" (active)
// and "Line 2", in the language asked for.
struct EveryWindowProgram : TempProgram {
    // `shippedLanguage`: the file of that name from the source tree's lang
    // folder, in place of English or the longer texts.
    explicit EveryWindowProgram(bool longTexts, const QString &shippedLanguage = QString())
    {
        for (const char *name : {"Line 1", "Line 2"}) {
            const QString folder = dir.filePath(QStringLiteral("PROJECTS/") + QLatin1String(name));
            writeFile(folder + QStringLiteral("/ParGen.xml"), parGenXml());
            writeFile(folder + QStringLiteral("/sdo.xml"), sdoXml(numberedRows(name[5] == '1' ? 20 : 21)));
            QDir().mkpath(folder + QStringLiteral("/bin"));
        }
        if (longTexts) {
            AppState english;
            english.texts.reset();
            writeFile(dir.filePath(QStringLiteral("LANGUAGE/Longer.lng")), longLanguageFile(english));
            program().state.languageName = program().state.loadLanguage(QStringLiteral("Longer"));
        }
        if (!shippedLanguage.isEmpty()) {
            QFile shipped(qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang/") + shippedLanguage
                          + QStringLiteral(".lng"));
            if (shipped.open(QIODevice::ReadOnly))
                writeFile(dir.filePath(QStringLiteral("LANGUAGE/") + shippedLanguage + QStringLiteral(".lng")),
                          shipped.readAll());
            program().state.languageName = program().state.loadLanguage(shippedLanguage);
        }
        program().state.activateProject(QStringLiteral("Line 1"));
        program().mainWindow->showActiveConfiguration();
    }

    // Shows the window as its button would, without its modal loop.
    QWidget *open(const QString &objectName)
    {
        MainWindow *w = program().mainWindow.get();
        w->show();
        if (objectName == QLatin1String("FVodedoruzFirmWare"))
            return w;
        if (objectName == QLatin1String("FCompare")) {
            auto *d = new CompareDialog(program().state, w);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->compare(program().state.projectDir, dir.filePath(QStringLiteral("PROJECTS/Line 2")));
            d->show();
            return d;
        }
        if (objectName == QLatin1String("FComparePick")) {
            auto *d = new ComparePickDialog(program().state, w);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->show();
            return d;
        }
        if (objectName == QLatin1String("TFTryMap")) {
            auto *t = new TryMapWindow(program().state, w);
            t->setAttribute(Qt::WA_DeleteOnClose);
            if (!t->openConfiguration(program().state.projectDir))
                return nullptr;
            t->show();
            return t;
        }
        auto *d = w->findChild<QWidget *>(objectName);
        if (auto *c = qobject_cast<CommunicationDialog *>(d))
            c->load();
        if (auto *a = qobject_cast<AccessMapDialog *>(d))
            a->load();
        if (d)
            d->show();
        return d;
    }
};

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace ru::test
