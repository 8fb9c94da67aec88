#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kx::test {

// A fresh program folder with the three databases, made current for the
// duration of a test and forgotten afterwards.
class ProgramFolderFixture {
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Empties the shipped caption table, for tests of recording and applying
// captions that must not meet the delivered Catalan rows.
void emptyCaptionTable();

}  // namespace kx::test
