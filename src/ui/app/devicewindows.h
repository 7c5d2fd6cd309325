#pragma once
// The windows that talk to devices and networks (the update, the try-out
// window, the Monitor window), the print dialog and the version check. Their
// libraries (QtNetwork, QtSerialPort, QtPrintSupport) come with them: the
// installed program loads them as a module on first use, so that its main
// window starts without those libraries; tests link them in.
#include "ui/update/updatedialog.h"

namespace ru {

class MainWindow;
class MonitorWindow;
class TryMapWindow;
class VersionCheck;

class DeviceWindows {
public:
    virtual ~DeviceWindows() = default;

    // The periodic and the manual version check, owned by the main window.
    virtual VersionCheck &versionCheck() = 0;
    // Created on the first call, parented to the main window.
    virtual UpdateDialog *updateDialog() = 0;
    // Compiles the bank files, asks about a faulty configuration, then runs
    // the update dialog of that kind.
    virtual void updateDevice(UpdateDialog::Kind kind) = 0;
    // The sheet on a printer chosen in the standard print dialog.
    virtual void printSheet() = 0;
    virtual void tryMap() = 0;
    virtual TryMapWindow *tryMapWindow() const = 0; // null until first use
    virtual void monitor() = 0;
    virtual MonitorWindow *monitorWindow() const = 0; // null until first use
    virtual void retranslate() = 0;
};

// The module's entry point: null when `version` is not the program's own,
// as both sides share C++ types.
using NewDeviceWindows = DeviceWindows *(*)(const char16_t *version, MainWindow &window);
inline constexpr char kDeviceModuleFile[] = "ru40517-devices.so";
inline constexpr char kNewDeviceWindowsSymbol[] = "ru40517_new_device_windows";

} // namespace ru

// Defined by the module, or linked into a program that carries the windows
// itself (the tests): then the main window uses it directly.
extern "C" ru::DeviceWindows *ru40517_new_device_windows(const char16_t *version, ru::MainWindow &window);
