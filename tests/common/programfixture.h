#pragma once
// A whole program in a temporary folder of its own.
#include "ui/app/program.h"

#include <QTemporaryDir>

namespace ru::test {

struct TempFolder {
    QTemporaryDir dir;
};

// The folder is made before the program starts in it and removed after the
// program has gone.
struct TempProgram : TempFolder, Program {
    TempProgram()
        : Program(dir.path())
    {
    }
};

} // namespace ru::test
