#pragma once
// A whole program: the state and every window, created in start-up order.
// main() builds one; tests build one in a temporary folder.
#include "app/appstate.h"

#include <QString>
#include <memory>

namespace ru {

class TFVodedoruzFirmWare;

class Program {
public:
    explicit Program(const QString &baseDir);
    ~Program();

    AppState state;
    std::unique_ptr<TFVodedoruzFirmWare> mainWindow;
};

} // namespace ru
