#pragma once

// One QSO typed on the quick-entry line, as the log window runs it, the
// statistics panel the window reads after it, and the statements the same
// work takes made straight through SQLite.
#include "log/CellValidation.h"
#include "log/LogSession.h"
#include "log/NewQso.h"
#include "log/QsoGridModel.h"
#include "log/QuickEntry.h"
#include "scoring/DistanceFigures.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace kx::bench {

// One log window's worth of entry state, without the window.
struct Entry {
    LogSession session;
    QsoGridModel model;
    Entry(int contest, int list) : session(contest, list)
    {
        model.setSource(session.db(), session.logSql(), session.logParams(), false);
        model.hooks().onAddNew = [this] {
            const NewRow row = NovaFila(session, {QStringLiteral("INDICATIU"), false, {}});
            for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
                model.setValue(model.count(), it.key(), it.value());
        };
    }

    // The quick-entry line as Enter runs it on the new-QSO position.
    void typeLine(const QString& text)
    {
        EditContext context;
        context.partColumnVisible = false;
        const CommittedLine line =
            enterQuickLine(session, model, model.count(), unglueReportAndSerial(text), context);
        benchmark::DoNotOptimize(line.totals);
    }
};

// The statements one QSO needs, run straight on SQLite: the station's
// earlier QSOs, the list's latest QSO and highest serial, the part, the new
// row, whether its square is worked, the list's points and multipliers, its
// record, and the commit to disk.
inline const QStringList kPlainQso = {
    "SELECT [ID], [REPETIT], [NUM QSO] FROM [QSO] INDEXED BY [QSO.ix_list_call] WHERE [ID LLISTA] = ?1 "
    "AND [INDICATIU NET] = ?2 AND [ID REPETICIO] = ?2 ORDER BY [NUM QSO]",
    "SELECT [DATA], [HORA], [PERIODE], [MODE] FROM [QSO] WHERE [ID LLISTA] = ?1 "
    "ORDER BY [DATA] DESC, [HORA] DESC LIMIT 1",
    "SELECT max([NUM QSO]) FROM [QSO] WHERE [ID LLISTA] = ?1",
    "SELECT [QTH LOCATOR] FROM [Periodes] WHERE [NUM LLISTA] = ?1 AND [NUM PERIODE] = 1",
    "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU], [INDICATIU NET], [ID REPETICIO], [DATA], [HORA], "
    "[PERIODE], [MODE], [RST ENVIAT], [RST REBUT], [CONTROL ENVIAT], [CONTROL REBUT], [QTH LOCATOR], "
    "[GRID], [ID MULTIPLICADOR], [QRB], [PUNTS], [DXCC], [NUM QSO], [BANDA], [NUL], [REPETIT]) "
    "VALUES (?1, ?2, ?2, ?2, '2026-07-04', '23:59:00', 1, 'SSB', '59', '59', ?3, ?3, ?4, "
    "substr(?4, 1, 4), substr(?4, 1, 4), 300, 300, 'DL', ?5, 144, 0, 0)",
    "SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ?1 AND [GRID] = substr(?4, 1, 4) AND [REPETIT] = 0 "
    "AND [NUL] = 0 LIMIT 1",
    "SELECT count(*), sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?1",
    "SELECT count(DISTINCT [ID MULTIPLICADOR]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 "
    "AND [REPETIT] = 0 AND [ID MULTIPLICADOR] <> ''",
    "UPDATE [Llistes] SET [QSOS] = [QSOS] + 1, [SUMAPUNTS] = [SUMAPUNTS] + 300 WHERE [ID LLISTA] = ?1",
};

// The statistics panel as the window shows it after every QSO.
inline void readFigures(const DistanceFigures& f)
{
    benchmark::DoNotOptimize(f.MillorDX());
    benchmark::DoNotOptimize(f.MitjaQSO());
    benchmark::DoNotOptimize(f.QuinsQTHs());
    benchmark::DoNotOptimize(f.QuinsDXCC());
}

inline void readFigures(const LogSession& session)
{
    readFigures(session.figures());
}

// Both panels after a change of the list, as a listening station reads them.
inline void readPanels(LogSession& session, std::optional<LogSession::Panels> panels)
{
    if (panels) {
        session.storePanels(*panels);
        readFigures(panels->figures);
        return;
    }
    benchmark::DoNotOptimize(session.totals().refresh());
    readFigures(session);
}

// The same panel read the plain way.
inline const QStringList kPlainFigures = {
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0 "
    "ORDER BY [QRB] DESC, [ID] LIMIT 1",
    "SELECT avg([QRB]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0",
    "SELECT count(DISTINCT [GRID]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0 "
    "AND [GRID] <> ''",
    "SELECT count(DISTINCT [DXCC]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 AND [REPETIT] = 0 "
    "AND [DXCC] <> ''",
};

// A lean logger that keeps its figures: counters beside its QSOs (the
// list's QSOs, points and distances, and each square, country and key with
// its QSOs), changed in the transaction of each QSO and read back after it,
// so that nothing it does after a QSO passes over the list.
inline const QStringList kLeanTables = {
    "CREATE TABLE lean_figures (list INTEGER, figure TEXT, amount, PRIMARY KEY (list, figure)) WITHOUT ROWID",
    "CREATE TABLE lean_values (list INTEGER, figure TEXT, value TEXT COLLATE NOCASE, qsos INTEGER, "
    "PRIMARY KEY (list, figure, value)) WITHOUT ROWID",
    "INSERT INTO lean_figures SELECT [ID LLISTA], 'qsos', count(*) FROM [QSO] GROUP BY 1",
    "INSERT INTO lean_figures SELECT [ID LLISTA], 'punts', total([PUNTS]) FROM [QSO] GROUP BY 1",
    "INSERT INTO lean_figures SELECT [ID LLISTA], 'qrb', total([QRB]) FROM [QSO] WHERE [NUL] = 0 AND [REPETIT] = 0 "
    "GROUP BY 1",
    "INSERT INTO lean_figures SELECT [ID LLISTA], 'qrbs', count([QRB]) FROM [QSO] WHERE [NUL] = 0 AND [REPETIT] = 0 "
    "GROUP BY 1",
    "INSERT INTO lean_values SELECT [ID LLISTA], 'grid', [GRID], count(*) FROM [QSO] WHERE [NUL] = 0 "
    "AND [REPETIT] = 0 AND [GRID] <> '' GROUP BY 1, 3",
    "INSERT INTO lean_values SELECT [ID LLISTA], 'dxcc', [DXCC], count(*) FROM [QSO] WHERE [NUL] = 0 "
    "AND [REPETIT] = 0 AND [DXCC] <> '' GROUP BY 1, 3",
    "INSERT INTO lean_values SELECT [ID LLISTA], 'mult1', [ID MULTIPLICADOR], count(*) FROM [QSO] WHERE [NUL] = 0 "
    "AND [REPETIT] = 0 AND [ID MULTIPLICADOR] <> '' GROUP BY 1, 3",
    "INSERT INTO lean_figures SELECT list, figure, count(*) FROM lean_values GROUP BY 1, 2",
};

// What one QSO of 300 points and km in square substr(?4, 1, 4), country
// 'DL', adds to list ?1.
inline QStringList leanKeeping()
{
    QStringList keep;
    for (const char* figure : {"'qsos', 1", "'punts', 300", "'qrb', 300", "'qrbs', 1"})
        keep << QStringLiteral("INSERT INTO lean_figures VALUES (?1, %1) ON CONFLICT DO UPDATE SET amount = amount + "
                               "excluded.amount")
                    .arg(QString::fromLatin1(figure));
    for (const char* figure : {"grid", "dxcc", "mult1"}) {
        const QString value = QString::fromLatin1(figure) == QLatin1String("dxcc") ? QStringLiteral("'DL'")
                                                                                   : QStringLiteral("substr(?4, 1, 4)");
        keep << QStringLiteral("INSERT INTO lean_values VALUES (?1, '%1', %2, 1) ON CONFLICT DO UPDATE SET qsos = qsos + 1")
                    .arg(QString::fromLatin1(figure), value)
             << QStringLiteral("INSERT INTO lean_figures SELECT ?1, '%1', 1 FROM lean_values WHERE list = ?1 AND figure = "
                               "'%1' AND value = %2 AND qsos = 1 ON CONFLICT DO UPDATE SET amount = amount + 1")
                    .arg(QString::fromLatin1(figure), value);
    }
    return keep;
}

// What the lean logger reads after a QSO: its figures and the best DX, sought on an index.
inline const QStringList kLeanFigures = {
    "SELECT figure, amount FROM lean_figures WHERE list = ?1",
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] INDEXED BY [QSO.ix_list_distance] WHERE [ID LLISTA] = ?1 "
    "AND [NUL] = 0 AND [REPETIT] = 0 ORDER BY [QRB] DESC, [ID] LIMIT 1",
};

}  // namespace kx::bench
