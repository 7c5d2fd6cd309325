#pragma once
// A whole program in a temporary folder of its own.
#include "ui/app/program.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace ru::test {

// The folder is made before the program starts in it and removed after the
// program has gone. `p->state`, `p->mainWindow` reach the program.
class TempProgram {
public:
    // Later: the test fills the folder first (files the program reads at
    // start) and calls start().
    enum Start { Now,
                 Later };

    // `base`: the program's folder inside the temporary one ("app"), so that
    // a test can watch what lies beside it; empty: the temporary folder.
    // `folderTemplate`: a pattern for QTemporaryDir (a path with blanks,
    // say); empty: the default one.
    explicit TempProgram(Start when = Now, const QString &base = QString(), const QString &folderTemplate = QString())
        : dir(folderTemplate)
        , m_base(base.isEmpty() ? dir.path() : dir.filePath(base))
    {
        if (when == Now)
            start();
    }
    // Before the folder goes.
    ~TempProgram() { stop(); }
    TempProgram(const TempProgram &) = delete;
    TempProgram &operator=(const TempProgram &) = delete;

    // The program's folder, and a path inside it.
    QString path() const { return m_base; }
    QString filePath(const QString &relative) const { return QDir(m_base).filePath(relative); }

    void start() { m_program = std::make_unique<Program>(m_base); }
    // The program ends (its windows close, its settings are kept)...
    void stop() { m_program.reset(); }
    // ... and starts again on the same folder: the next start of the user.
    void restart()
    {
        stop();
        start();
    }
    bool running() const { return m_program != nullptr; }

    Program &program() { return *m_program; }
    Program *operator->() { return m_program.get(); }
    const Program *operator->() const { return m_program.get(); }
    Program &operator*() { return *m_program; }

    QTemporaryDir dir;

private:
    QString m_base;
    std::unique_ptr<Program> m_program;
};

} // namespace ru::test
