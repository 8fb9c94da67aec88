#pragma once

#include "results/ActivityByHour.h"

#include <QDialog>
#include <QImage>

class QChart;
class QChartView;
class QToolBar;

namespace kx {

// `ActiHores`, the QSOs per hour of the current list: one bar series per
// part ("Parte N"), one row per hour counted from each part's start, the
// hours of every part under each row. Its toolbar prints the chart or
// closes the window. Loaded in the dossier's picture mode it writes the
// chart as "KXGraf.JPG" into the program folder as it loads. Modal.
class ActivityChartWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "ActiHores"
    static const QString PictureFile;  // "KXGraf.JPG"

    explicit ActivityChartWindow(QWidget* parent = nullptr);

    const QList<PartActivity>& parts() const { return parts_; }
    // The row labels the category axis shows, one per row.
    QStringList rowLabels() const;
    QChart* chart() const;
    // The chart as drawn by the window, at its size.
    QImage picture() const;
    // "IMPRIMIR": the contest's name over the chart, landscape.
    void print();

private:
    void build();
    void buildChart();
    void click(const QString& key);

    QList<PartActivity> parts_;
    QChartView* g_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
};

void registerActivityChartWindow();

}  // namespace kx
