#pragma once

#include <QString>
#include <QStringList>

namespace kx {

// The files the program ships beside its databases (pictures, sounds,
// maps...). Each subsystem adds its own with kx_ship() in its CMakeLists.txt;
// they are compiled into the program under ":/kx/shipped/" and laid into the
// program folder from there.
class ShippedFiles {
public:
    // The shipped file names, sorted.
    static QStringList names();

    // Lays every shipped file into `folder`: a missing one is written; one
    // already there is replaced only while it still holds what was laid last
    // time (recorded in the folder's ManifestName), so a file the user changed
    // or put there is never overwritten. Returns the names written.
    static QStringList layOut(const QString& folder);

    static const QString ManifestName;
};

}  // namespace kx
