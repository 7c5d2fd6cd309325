#pragma once
// The configuration the windows work on: its name, folder and files.
#include <QString>

namespace ru {

class ActiveConfiguration {
public:
    QString name;
    QString folder;
    QString parGenFile;
    QString accessFile;

    bool isSet() const { return !folder.isEmpty(); }
    // Activates configuration `name` of `projectsDir` (empty: none) and
    // sets its files.
    void activate(const QString &projectsDir, const QString &name);
    // The files of `folder`.
    void setFiles();
};

} // namespace ru
