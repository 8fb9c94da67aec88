#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kx {

// The selection of QSOs a view shows: a condition over [LLIBRE CONSULTA]
// with its values bound, never text typed by a user.
struct QsoFilter {
    QString where;          // e.g. "[ID LLISTA] = ?"
    QVariantList params;
    bool isEmpty() const { return where.isEmpty(); }
};

// The program-wide state: one object for the whole run, owned by no window.
// A window that opens another writes what the other needs here first; the
// opened window reads it when it loads.
struct ProgramState {
    int ConcursActual = 0;      // NUM CONTEST of the contest being worked
    int LlistaActual = 0;       // ID LLISTA of the list being worked
    QString ModeConcurs;        // how the wizard was opened: "ALTA", "MODIF", "FINAL"
    QString ModeVista;          // "", "Consulta" or "DOSSIER"
    QsoFilter FiltreQSOs;       // the current selection of QSOs
    QString DescripcioFiltre;   // its readable description
    QString GridPropi;          // own 4-character square
    int Idioma = 0;             // 0 Spanish, 1 Catalan; fixed for the run
    QString Missatge[2];        // next message, Spanish and Catalan
    QString TitolMissatge[2];   // its title
    bool GravarRetols = true;   // windows record their captions
    bool TraduintForm = false;  // captions are being applied
    QString UsuariXarxa = QStringLiteral("Local");
    float FactorLlista = 1.0f;  // current list's points factor
    int Punts2QSO = 0;          // second-score points of the QSO scored last
    bool EstacioCatalana = false;
    bool ModeTACLog = false;    // one-line quick entry in the log window
    bool CridaActiva = false;   // the voice keyer is calling
    int LlistaRecuperada = 0;   // list to reopen after a crash
    bool recoveredInQuickEntry = false;  // that list was being logged in quick entry
    bool DatesPresents = true;
    QString FormatExport;
    QString FitxersGenerats;    // ";"-separated files written by the last export
    QString ConcursosComparats; // "*"-joined contest numbers
    QList<QPair<QString, QString>> TaulaBandesADIF;  // band in MHz, ADIF band
    QList<QPair<QString, QString>> TaulaBandesEDI;   // band in MHz, EDI band label
    const QString SaltLinia = QStringLiteral("\r\n");
    const QString RetornCarro = QStringLiteral("\r");
};

ProgramState& state();

}  // namespace kx
