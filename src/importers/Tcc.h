#pragma once

#include "exchange/EdiImport.h"   // ImportError
#include "importers/DbaseTable.h"
#include "schema/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace kx {

// A contest of a TCC folder's Clog.dbf: its place among the live records,
// its key (CLOG1) and the list's line ("name - callsign").
struct TccFound {
    int record = 0;
    QString key;
    QString line;
};
// The contests of `folder`'s Clog.dbf in record order; none when the folder
// has no Clog.dbf. Throws ImportError naming a Clog.dbf that cannot be read.
QList<TccFound> listTccFolder(const QString& folder);

// The six tables of a TCC folder, read whole.
struct TccTables {
    DbaseTable clog, indic, dlog, plog, log, altres;
    // The file names as found, for messages.
    QString clogName, indicName, dlogName, plogName, logName, altresName;
};
// Throws ImportError naming a table that is missing or damaged.
TccTables readTccFolder(const QString& folder);

// A TCC time h.mm (14.3 is 14:30, 0.05 is 00:05); none for a blank value or
// one that is no time of day (24.00, minutes above 59, negative).
std::optional<QTime> tccTime(const QVariant& value);
// A TCC date with the years before 1970 moved a century on; invalid for a
// blank or unreadable date.
QDate tccDate(const QVariant& value);

struct TccPart {
    QDate dataInici, dataFinal;
    QTime horaInici, horaFinal;
};

struct TccMode {
    QString mode;
    QVariant factor, qsosPerMultiplicador;
};

struct TccQso {
    QDate data;
    QTime hora;
    int periode = 0;
    QString indicatiu, indicatiuNet;
    QString idRepeticio;   // INDICATIU NET*PERIODE, the duplicate key
    QString rstEnviat, controlEnviat, rstRebut, controlRebut, mode, qthLocator;
    QVariant qrb;
    double punts = 0;
    bool repetit = false;
};

// Everything one TCC contest becomes, worked out before anything is written.
struct TccContest {
    QString key;
    // Dades generals
    QString denominacio, categoria, matricula;
    std::optional<QString> nom, direccio, poblacio;   // set when the holder is found
    bool special = false;                             // CLOG13 is exactly "S"
    bool repetirQsos = false;
    int metodePuntuacio = 1;
    QVariant puntsKm, puntsQso;                       // null: not written
    int tipusMultiplicadors = 3;
    int tipusControls = 1;
    // Llistes
    QString indicatiu, indicatiuNet, txRx, antena;
    QVariant multiplicadors;
    qint64 repetits = 0;
    double sumaPunts = 0;
    double puntuacioFinal = 0;
    // Periodes
    QString qthLocator, nomQth;
    QVariant altitud;
    QList<TccPart> parts;
    QList<TccMode> modes;
    QList<TccQso> qsos;          // in date, time and sent-exchange order
    QStringList altres;
};

// Works out the contest of the `record`-th live record of Clog.dbf, checking
// that its key is still `key` when one is given. Throws ImportError naming
// the file of a missing field or of a value that cannot be read.
TccContest tccContest(const TccTables& tables, int record, const QString& key = {});

// Writes a contest in one transaction; returns its NUM CONTEST and its
// list's ID LLISTA.
QPair<int, int> storeTccContest(const Database& db, const TccContest& contest);

}  // namespace kx
