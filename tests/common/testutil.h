#pragma once
// Small helpers shared by the tests.
#include "core/lang/faulttext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace ru::test {

// What a failed read, write or compile says in English; empty when it
// succeeded.
template <typename R>
QString faultWords(const R &r)
{
    return r ? QString() : builtinFaultText(r.fault());
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Directory holding the built executables.
inline QString binDir()
{
    return qEnvironmentVariable("RU_TEST_BIN_DIR");
}

// A control of a window by its objectName (the name on the form). A window
// without it stops the test program: every later step would use it.
template <typename T, typename Window>
T *child(const Window &window, const QString &name)
{
    const QObject *w = &*window;
    T *c = w->template findChild<T *>(name);
    if (!c)
        qFatal("%s has no %s named %s", qPrintable(w->objectName()), T::staticMetaObject.className(), qPrintable(name));
    return c;
}

} // namespace ru::test
