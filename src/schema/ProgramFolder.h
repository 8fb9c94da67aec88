#pragma once

#include <QString>

namespace kx {

// The folder that holds the program's databases, pictures, sounds and the
// sub-folders Export, Temp, Web, MP3 and VoiceKeyer: a portable install.
// It is $KESTRELOG_HOME when set, else the folder of the executable; a
// network connection (or a test) points it elsewhere with setPath().
class ProgramFolder {
public:
    static QString path();
    static void setPath(const QString& folder);

    // The file of the folder whose name matches `name` without regard to
    // case; when none exists, the path with the name spelled as given.
    static QString file(const QString& name);
    static QString fileIn(const QString& folder, const QString& name);
    static bool exists(const QString& name);
    static bool remove(const QString& name);
};

}  // namespace kx
