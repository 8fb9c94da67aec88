#include "results/QsoTable.h"

#include "shell/Formats.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QSqlRecord>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace kx {

QStandardItemModel* makeQsoTable(const QList<QsoColumn>& columns, QObject* parent)
{
    auto* model = new QStandardItemModel(0, int(columns.size()), parent);
    for (int c = 0; c < columns.size(); ++c) {
        model->setHeaderData(c, Qt::Horizontal, columns[c].caption, Qt::DisplayRole);
        model->setHeaderData(c, Qt::Horizontal, columns[c].field, FieldNameRole);
    }
    return model;
}

QTableView* makeQsoGrid(const QString& name, QAbstractItemModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabLeavesGrid(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The header sizes its columns on showing, not when rows come to a grid
    // in sight: once the rows are in, the columns are fitted to them again.
    auto* fit = new QTimer(grid);
    fit->setSingleShot(true);
    fit->setInterval(0);
    QObject::connect(fit, &QTimer::timeout, grid,
                     [grid] { grid->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, fit, qOverload<>(&QTimer::start));
    return grid;
}

void fillQsoTable(QStandardItemModel* model, const QList<QsoColumn>& columns, const Database& db, const QString& sql,
                  const QVariantList& params)
{
    model->removeRows(0, model->rowCount());
    for (const QSqlRecord& r : db.select(sql, params)) {
        QList<QStandardItem*> row;
        for (const QsoColumn& c : columns) {
            const QVariant v = r.value(c.field);
            QString shown;
            switch (c.form) {
            case QsoColumn::Text:
                shown = v.toString();
                break;
            case QsoColumn::Date:
                shown = formatDate(dateFromDb(v));
                break;
            case QsoColumn::Time:
                shown = formatTime(timeFromDb(v));
                break;
            case QsoColumn::Kms:
                shown = v.isNull() ? QString() : formatNumber(v.toDouble(), u"#,###");
                break;
            }
            auto* item = new QStandardItem(shown);
            item->setEditable(false);
            if (c.form == QsoColumn::Kms)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row.append(item);
        }
        model->appendRow(row);
    }
}

}  // namespace kx
