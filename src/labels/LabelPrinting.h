#pragma once

#include "labels/LabelDesign.h"

#include <QDate>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

namespace kx {

class PrintOutput;

// A selected QSO, in the order of the list on screen.
struct LabelQso {
    qint64 id = 0;
    QString callsign;  // as logged
};

// Where one QSO goes: the label cell on its sheet and its slot on the label.
struct LabelPlace {
    int qso = 0;  // index into the QSOs given
    int sheet = 1;
    int row = 1, column = 1;
    int slot = 1;
};

// Whether one station's QSOs share its labels ("Una etiqueta por
// corresponsal") or each QSO gets a label of its own. A label never holds
// QSOs of two stations.
enum class LabelGrouping { ByStation, ByQso };

// The labels in callsign order (a stable sort by the cleaned, reduced
// callsign, so one station's QSOs keep their screen order): grouped by
// station, QSOs of one station share a label up to the sheet's QSOs per
// label; the first label goes into cell startCell, later sheets start at cell 1.
QList<LabelPlace> planLabels(const QList<LabelQso>& qsos, const LabelSheet& sheet, int startCell,
                             LabelGrouping grouping = LabelGrouping::ByStation);

struct LabelPrintResult {
    bool printed = false;
    QString error;  // why the job failed; empty when it printed
};

// Prints the labels of the QSOs from the stored design and sheet, on A4
// portrait sheets, and only when the whole job has ended well stamps every
// printed QSO's `ENVIO QSL` with `today`.
LabelPrintResult printLabels(const Database& db, const QList<LabelQso>& qsos, int startCell,
                             std::shared_ptr<PrintOutput> output, const QDate& today,
                             LabelGrouping grouping = LabelGrouping::ByStation);

// The stored sheet of labels against the paper an output prints on, in mm
// (portrait): what does not fit would be left off the paper.
struct LabelPaperFit {
    bool fits = true;
    QSizeF sheet;
    QSizeF paper;
};
LabelPaperFit labelPaperFit(const Database& db, PrintOutput& output);

// Whether the stored design has any element to print.
bool hasLabelDesign(const Database& db);

}  // namespace kx
