#pragma once

#include "schema/Database.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace kx::fuzz {

// Once per run, from LLVMFuzzerInitialize: a Qt application and a program
// folder of its own holding the three databases, made current.
void start(int* argc, char*** argv);

QByteArray bytes(const std::uint8_t* data, std::size_t size);
// A path in the run's scratch folder (outside the program folder).
QString scratch(const QString& relative);
// Writes the file, making its folders; aborts the run when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// The logging and reference databases of the run's program folder.
Database contestDb();
Database extresDb();

// A transfer file read as the transfer windows read it: its lists for the
// gathering; its contests, and the first four imported into the logging
// database (and removed again); or both.
enum class TransferReader { Gathering, Import, Both };
void readTransferFile(const QString& path, TransferReader reader = TransferReader::Both);
// The same of the engine's file given as its bytes, read from memory through
// the same checks and readings: a file written and opened for each input
// costs more than all the reading.
void readTransferImage(const QByteArray& bytes, TransferReader reader = TransferReader::Both);

// Removes the contests an input imported, so the database stays small and
// every input starts from the same rows.
class ContestsAdded {
public:
    ContestsAdded();
    ~ContestsAdded();

private:
    qint64 last_ = 0;
};

}  // namespace kx::fuzz
