/*
 * Builds the QSO grids of the results windows: a model with headers from a column list, a
 * read-only view over it, and a fill from a query. The same column list has to go to the model and
 * to the fill, because cells are placed by position. Filling changes the model's rows, and those
 * signals make the view's column fitter run once control is back in the event loop.
 */
#include "results/QsoTable.h"

#include "shell/Formats.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QSqlRecord>
#include <QEvent>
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

namespace {

// Fits the columns of a QSO grid to what they show, the last one taking what
// room is left. Qt's own stretch measured that room before the rows' scroll
// bar took its share, so the last column's figures slid under the bar.
class ColumnFit : public QObject {
public:
    // The grid must already have its model, because the signals of that model are connected here.
    // Being the grid's child, the fitter is deleted with it.
    explicit ColumnFit(QTableView* grid) : QObject(grid), grid_(grid)
    {
        timer_.setSingleShot(true);
        // Restarting a pending single-shot timer just postpones it, so 200 rows appended in one go
        // cause 200 starts but one fit.
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &ColumnFit::fit);
        grid->viewport()->installEventFilter(this);
        QAbstractItemModel* model = grid->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, &timer_, qOverload<>(&QTimer::start));
        // Connected apart from the loop because its signature differs from that of the two row
        // signals.
        connect(model, &QAbstractItemModel::modelReset, &timer_, qOverload<>(&QTimer::start));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport also shrinks when the vertical scroll bar appears, and this resize leads to
        // a new fit with the true width.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            timer_.start();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QHeaderView* header = grid_->horizontalHeader();
        const int count = header->count();
        if (count == 0)
            return;
        // QTableView redeclares sizeHintForColumn as protected; through the base class it can be
        // called.
        auto* view = static_cast<QAbstractItemView*>(grid_);
        int used = 0;
        // Goes by visual position, so that the column stretched is the rightmost one on screen
        // even if sections were moved.
        for (int visual = 0; visual < count; ++visual) {
            const int c = header->logicalIndex(visual);
            if (header->isSectionHidden(c))
                continue;
            const int wanted = qMax(header->sectionSizeHint(c), view->sizeHintForColumn(c));
            if (visual + 1 < count) {
                header->resizeSection(c, wanted);
                used += wanted;
            } else {
                // With a viewport of 600 and 450 used, a last column wanting 80 gets 150; one
                // wanting 200 keeps 200 and the grid scrolls sideways.
                header->resizeSection(c, qMax(wanted, grid_->viewport()->width() - used));
            }
        }
    }

    QTableView* grid_;
    QTimer timer_;
};

}  // namespace

QTableView* makeQsoGrid(const QString& name, QAbstractItemModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // Empty, it has no cell to show the focus on.
    outlinedWhileFocused(grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabLeavesGrid(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // No pointer is kept, as the grid owns the fitter. This has to come after setModel.
    new ColumnFit(grid);
    return grid;
}

void fillQsoTable(QStandardItemModel* model, const QList<QsoColumn>& columns, const Database& db, const QString& sql,
                  const QVariantList& params)
{
    // Removing rows leaves the headers in place; clear() would drop captions and field names too.
    model->removeRows(0, model->rowCount());
    for (const QSqlRecord& r : db.select(sql, params)) {
        QList<QStandardItem*> row;
        for (const QsoColumn& c : columns) {
            // Looked up by name, so the statement's column order is free, but its result must
            // carry these field names; an unknown one gives an invalid value.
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
