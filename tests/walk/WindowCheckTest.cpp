// The walk's measures see a cut text of every kind they claim to: each case
// lays out one control too narrow for what it shows, and one wide enough.
#include "support/WindowCheck.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

const QString kLong = QStringLiteral("07/07/2026 14:00 EA3XYZ/P JN11AB");

QWidget* lineEdit(QWidget* in, int width)
{
    auto* e = new QLineEdit(kLong, in);
    e->setFixedWidth(width);
    return e;
}

QWidget* comboBox(QWidget* in, int width)
{
    auto* b = new QComboBox(in);
    b->addItem(kLong);
    b->setFixedWidth(width);
    return b;
}

QWidget* gridCell(QWidget* in, int width)
{
    auto* model = new QStandardItemModel(1, 1, in);
    model->setItem(0, 0, new QStandardItem(kLong));
    auto* grid = new QTableView(in);
    grid->setModel(model);
    grid->setColumnWidth(0, width);
    grid->setFixedWidth(width + 60);
    return grid;
}

// A cell whose last part the vertical scroll bar covers, with no
// horizontal one to bring it out.
QWidget* cellUnderScrollBar(QWidget* in, int room)
{
    auto* model = new QStandardItemModel(40, 1, in);
    for (int r = 0; r < 40; ++r)
        model->setItem(r, 0, new QStandardItem(kLong));
    auto* grid = new QTableView(in);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->resizeColumnToContents(0);
    grid->setFixedSize(grid->columnWidth(0) + 2 * grid->frameWidth() + room, 200);
    return grid;
}

QWidget* listLine(QWidget* in, int width)
{
    auto* list = new QListWidget(in);
    list->addItem(kLong);
    list->setFixedWidth(width);
    return list;
}

QWidget* statusPanel(QWidget* in, int width)
{
    auto* bar = new QStatusBar(in);
    auto* panel = new QLabel(kLong);
    panel->setFixedWidth(width);
    bar->addPermanentWidget(panel);
    bar->setFixedWidth(800);
    return bar;
}

QWidget* chartAxis(QWidget* in, int width)
{
    auto* chart = new QChart;
    auto* series = new QBarSeries(chart);
    auto* set = new QBarSet(QStringLiteral("1"), series);
    QStringList hours;
    for (int h = 0; h < 12; ++h) {
        set->append(h);
        hours << QStringLiteral("%1 a %2").arg(h, 2, 10, QLatin1Char('0')).arg(h + 1, 2, 10, QLatin1Char('0'));
    }
    series->append(set);
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis(chart);
    axis->append(hours);
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    auto* view = new QChartView(chart, in);
    view->setFixedSize(width * 2, 300);
    return view;
}

TEST(WindowCheck, SeesACutTextOfEveryKind)
{
    struct Case {
        const char* kind;
        std::function<QWidget*(QWidget*, int)> make;
        int narrow, wide;
    };
    const std::vector<Case> cases = {
        {"text box", lineEdit, 80, 400},      {"drop-down list", comboBox, 80, 400},
        {"grid cell", gridCell, 80, 400},     {"list line", listLine, 80, 400},
        {"status panel", statusPanel, 80, 400}, {"chart axis", chartAxis, 150, 600},
        {"grid cell under the scroll bar", cellUnderScrollBar, 5, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const bool narrow : {true, false}) {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(c.make(&window, narrow ? c.narrow : c.wide));
            window.show();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QStringList cut = test::clippedTexts(&window);
            EXPECT_EQ(cut.isEmpty(), !narrow) << (narrow ? "narrow" : "wide") << ": " << cut.join('\n').toStdString();
        }
    }
}

}  // namespace
}  // namespace kx
