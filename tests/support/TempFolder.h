#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kx::test {

// Called by main() before anything is made in the temporary folder: the
// process's temporary files go into a folder of its own there, removed as
// it ends, and the children it starts (killed ones too) leave theirs in it.
// A folder left by a process that died without ending (a timeout's kill) is
// removed by the next test program to start. `child`: a process a test
// started, which uses its parent's folder.
void useOwnTemporaryFolder(const char* program, bool child);

// A fresh program folder with the three databases, made current for the
// duration of a test and forgotten afterwards.
class ProgramFolderFixture {
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    // Another station's folder: the three databases copied into `other`,
    // every connection closed first; the test fails where one cannot be.
    void copyDatabasesTo(const QString& other) const;

private:
    QTemporaryDir dir_;
    // A test that makes the folder current (the program's start does) must
    // not leave the process in a folder about to go.
    QString current_;
};

// Replaces the logging and reference databases of `folder` with ones an
// earlier build made: their tables and indexes from that build's schema text
// (support/earlier), holding the rows this build ships in those tables.
void layOutEarlierBuild(const QString& folder);

// Writes `bytes` as the whole file, made or replaced, its folder made when
// missing; the test fails where it cannot. Returns `path`.
QString writeFile(const QString& path, const QByteArray& bytes);

// The whole file; empty where it cannot be read.
QByteArray readBytes(const QString& path);

// Empties the shipped caption table, for tests of recording and applying
// captions that must not meet the delivered Catalan rows.
void emptyCaptionTable();

}  // namespace kx::test
