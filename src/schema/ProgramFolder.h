#pragma once

#include <QString>

namespace kx {

// The folder that holds the program's databases, pictures, sounds and the
// sub-folders Export, Temp, Web, MP3 and VoiceKeyer: a portable install.
// It is $KESTRELOG_HOME when set, else the folder of the executable; a test
// points it elsewhere with setPath(), a network connection with connectTo().
class ProgramFolder {
public:
    static QString path();
    // This station's own folder (setPath() drops any connection).
    static void setPath(const QString& folder);
    // Another station's folder, which path() then gives; an empty one goes
    // back to this station's own. Returns the connection before.
    static QString connectTo(const QString& folder);
    // This station's own folder, whatever folder path() gives: what belongs
    // to this station alone (its recordings) stays there.
    static QString ownPath();

    // The file of the folder whose name matches `name` without regard to
    // case; when none exists, the path with the name spelled as given.
    static QString file(const QString& name);
    static QString fileIn(const QString& folder, const QString& name);
    static bool exists(const QString& name);
    static bool remove(const QString& name);
};

}  // namespace kx
