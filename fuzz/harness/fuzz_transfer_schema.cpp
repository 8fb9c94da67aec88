// A transfer file built from the input at the level of its schema and rows,
// then read as the transfer windows read one (as fuzz_transfer does with raw
// bytes, which practically never make a valid schema). The input chooses,
// table by table, whether the table is missing, a view or a table; which of
// the logging database's columns it has, of what declared type, and any
// extra or computed column; its rows, with values of any type up to huge
// ones; and views, triggers and indexes of its own. Expressions that cost
// time or memory appear only where the file, not its maker, would run them.
#include "FuzzSupport.h"

#include "exchange/TransferFile.h"

#include <QFile>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

using namespace kx;

namespace {

// Texts the built statements are made of: names the importer looks for,
// and expressions that cost time or memory when something runs them.
const char* const kTypes[] = {"", "INTEGER", "TEXT", "REAL", "BLOB", "NUMERIC", "TEXT COLLATE NOCASE", "DATE"};
const char* const kExpressions[] = {
    "1", "'x'", "NULL", "zeroblob(100000000)", "randomblob(2000000)", "length(hex(zeroblob(1000000)))",
    "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)",
    "(SELECT count(*) FROM [QSO])", "9223372036854775807", "-1e308"};

QString expression(FuzzedDataProvider& in)
{
    return QString::fromLatin1(in.PickValueInArray(kExpressions));
}

QVariant value(FuzzedDataProvider& in, qsizetype& budget)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return QVariant();
    case 1:
        return in.ConsumeIntegralInRange<qint64>(-2, 12);  // keys that meet each other
    case 2:
        return in.ConsumeIntegral<qint64>();
    case 3:
        return in.ConsumeFloatingPoint<double>();
    case 4: {
        const qsizetype size = std::min<qsizetype>(budget, in.ConsumeIntegralInRange(0, 1500000));
        budget -= size;
        return QString(size, QChar(u'x'));
    }
    case 5: {
        const std::string b = in.ConsumeRandomLengthString(64);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    case 6:
        return QStringLiteral("2026-07-04");
    default:
        return QString::fromStdString(in.ConsumeRandomLengthString(32));
    }
}

void tryExec(const Database& db, const QString& sql, const QVariantList& params = {})
{
    try {
        db.exec(sql, params);
    } catch (const DbError&) {
        // A statement the engine refuses just leaves the file without it.
    }
}

void build(const QString& path, FuzzedDataProvider& in)
{
    const Database db = Database::create(path);
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // One transaction: a refused statement undoes itself alone.
    db.begin();
    qsizetype budget = 3000000;  // huge values, all told
    for (const QString& table : transferTables()) {
        const int shape = in.ConsumeIntegralInRange(0, 7);
        if (shape == 0)
            continue;  // missing
        if (shape == 1) {
            tryExec(db, "CREATE VIEW " + bracket(table) + " AS SELECT " + expression(in) + " AS [NUM CONTEST], "
                            + expression(in) + " AS [ID LLISTA], " + expression(in) + " AS [DENOMINACIO]");
            continue;
        }
        QStringList columns, names;
        for (const QString& field : fuzz::contestDb().fields(table)) {
            if (in.ConsumeIntegralInRange(0, 9) == 0)
                continue;  // a column the file lacks
            columns << bracket(field) + " " + QString::fromLatin1(in.PickValueInArray(kTypes));
            names << field;
        }
        if (in.ConsumeBool()) {
            columns << QStringLiteral("[Extra] TEXT");
            names << QStringLiteral("Extra");
        }
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            columns << "[Computed] AS (" + expression(in) + ")";
        if (columns.isEmpty())
            columns << QStringLiteral("[Nothing]");
        tryExec(db, "CREATE TABLE " + bracket(table) + " (" + columns.join(", ") + ")");
        const int rows = in.ConsumeIntegralInRange(0, 8);
        for (int r = 0; r < rows && !names.isEmpty(); ++r) {
            QStringList marks;
            QVariantList values;
            for (qsizetype i = 0; i < names.size(); ++i) {
                marks << QStringLiteral("?");
                values << value(in, budget);
            }
            tryExec(db, "INSERT INTO " + bracket(table) + " ([" + names.join("], [") + "]) VALUES (" + marks.join(", ") + ")",
                    values);
        }
    }
    const int extras = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < extras; ++i) {
        const QString on =
            bracket(transferTables().at(in.ConsumeIntegralInRange<qsizetype>(0, transferTables().size() - 1)));
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            tryExec(db, QStringLiteral("CREATE VIEW [v%1] AS SELECT %2 AS x FROM %3").arg(i).arg(expression(in), on));
            break;
        case 1:
            tryExec(db, QStringLiteral("CREATE TRIGGER [t%1] BEFORE INSERT ON %2 BEGIN SELECT RAISE(IGNORE); END").arg(i).arg(on));
            break;
        case 2:
            tryExec(db, QStringLiteral("CREATE TRIGGER [t%1] AFTER INSERT ON %2 BEGIN SELECT %3; END").arg(i).arg(on, expression(in)));
            break;
        default:
            tryExec(db, QStringLiteral("CREATE INDEX [i%1] ON %2 ([NUM CONTEST])").arg(i).arg(on));
            break;
        }
    }
    db.commit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString path = fuzz::scratch(QStringLiteral("transfer-schema/KXfuzz.Mdb"));
    fuzz::writeFile(path, {});
    QFile::remove(path);
    try {
        build(path, in);
    } catch (const DbError&) {
    }
    Database::closeFile(path);
    fuzz::readTransferFile(path);
    return 0;
}
