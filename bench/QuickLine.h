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
inline void readFigures(const LogSession& session)
{
    const DistanceFigures f = session.figures();
    benchmark::DoNotOptimize(f.MillorDX());
    benchmark::DoNotOptimize(f.MitjaQSO());
    benchmark::DoNotOptimize(f.QuinsQTHs());
    benchmark::DoNotOptimize(f.QuinsDXCC());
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

}  // namespace kx::bench
