#pragma once

#include "schema/Database.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

class QStandardItemModel;
class QTableView;
class QWidget;

namespace kx {

// A read-only grid of QSOs for the results windows: each column is bound
// to a field and shown in its own form.
struct QsoColumn {
    QString caption;  // "Fecha"
    QString field;    // "DATA"
    enum Form { Text, Date, Time, Kms } form = Text;
};

// A model with the columns' captions, each header carrying its field for
// the caption table.
QStandardItemModel* makeQsoTable(const QList<QsoColumn>& columns, QObject* parent);
// A read-only grid of whole rows over such a model, its columns as wide as
// their contents.
QTableView* makeQsoGrid(const QString& name, QAbstractItemModel* model, QWidget* parent);
// Replaces the rows with those the statement returns.
void fillQsoTable(QStandardItemModel* model, const QList<QsoColumn>& columns, const Database& db, const QString& sql,
                  const QVariantList& params);

}  // namespace kx
