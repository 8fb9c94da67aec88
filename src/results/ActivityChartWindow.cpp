/*
 * Shows the QSOs per hour of the current list as a bar chart, prints it, and in the dossier's mode
 * saves it as a picture. The constructor works in a fixed order: widgets first, then the parts
 * from the database, the chart, the saved picture and only last the texts in the user's language.
 * parts_ is the shared state: the bars, the row labels and the renamed legend all follow its
 * order, and nothing reloads it afterwards.
 */
#include "results/ActivityChartWindow.h"

#include "printing/MmPrinter.h"
#include "results/Selection.h"
#include "schema/ProgramFolder.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QIcon>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kx {

const QString ActivityChartWindow::Name = QStringLiteral("ActiHores");
const QString ActivityChartWindow::PictureFile = QStringLiteral("KXGraf.JPG");

namespace {

const QString kContestName = QStringLiteral(
    "SELECT [Dades generals].[DENOMINACIO] FROM [Dades generals] INNER JOIN [Llistes] "
    "ON [Llistes].[NUM CONTEST] = [Dades generals].[NUM CONTEST] WHERE [Llistes].[ID LLISTA] = ?");

Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

}  // namespace

ActivityChartWindow::ActivityChartWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Gráfico de actividad"));
    setModal(true);
    build();
    // A database error is shown and leaves parts_ empty; the window still opens, with a chart that
    // has a title and no bars.
    try {
        parts_ = activityByHour(contestDb(), state().LlistaActual);
    } catch (const DbError& e) {
        sayAsIs(MainWindow::instance(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    buildChart();
    // The dossier's picture carries the title as designed, in Spanish.
    if (state().ModeVista == selection::ModeDossier)
        picture().save(ProgramFolder::file(PictureFile), "JPG", 75);
    chart()->setTitle(state().Idioma == 0 ? QStringLiteral("Actividad por horas")
                                          : QStringLiteral("Activitat per hores"));
    // buildChart adds one bar set per part in the order of parts_, so one index serves both.
    // Without parts there is no series: value(0) is then null and the cast skips the loop.
    if (state().Idioma == 1)
        if (auto* series = qobject_cast<QBarSeries*>(chart()->series().value(0)))
            for (qsizetype p = 0; p < series->barSets().size() && p < parts_.size(); ++p)
                series->barSets()[p]->setLabel(QStringLiteral("Part ") + QString::number(parts_[p].numPeriode));
    applyWindowTexts(this);
}

void ActivityChartWindow::build()
{
    resize(800, 520);
    auto* top = new QVBoxLayout(this);
    toolbar1_ = new QToolBar(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        const char* key;
        const char* caption;
        const char* icon;
    } buttons[] = {{"IMPRIMIR", "Imprimir", "document-print"}, {"SALIR", "Salir", "system-log-out"}};
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = addKeyedButton(toolbar1_, key, QString::fromUtf8(b.caption), QString::fromLatin1(b.icon));
        connect(a, &QAction::triggered, this, [this, key] { click(key); });
    }
    top->addWidget(toolbar1_);
    enterPressesButtons(this);
    g_ = new QChartView(this);
    g_->setObjectName(QStringLiteral("G"));
    g_->setRenderHint(QPainter::Antialiasing);
    outlinedWhileFocused(g_);
    top->addWidget(g_, 1);
}

QChart* ActivityChartWindow::chart() const
{
    return g_->chart();
}

// A part that has run out of hours adds an empty line, so each part keeps its own line in every
// label. With parts of 14 to 16 and 08 to 09, row 0 is "14 a 15" over "08 a 09" and row 1 is "15 a
// 16" over nothing.
QStringList ActivityChartWindow::rowLabels() const
{
    QStringList labels;
    const int rows = hourRows(parts_);
    for (int r = 0; r < rows; ++r) {
        QStringList hours;
        for (const PartActivity& p : parts_)
            hours << (r < p.hours.size() ? p.hours[r].label : QString());
        labels << hours.join(QLatin1Char('\n'));
    }
    return labels;
}

void ActivityChartWindow::buildChart()
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Actividad por horas"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    // Set ahead of the early return, so that chart() gives the titled chart even when there are no
    // parts; the view takes ownership.
    g_->setChart(chart);
    if (parts_.isEmpty())
        return;
    const int rows = hourRows(parts_);
    auto* series = new QBarSeries(chart);
    for (const PartActivity& p : parts_) {
        auto* set = new QBarSet(p.label, series);
        // Shorter parts are filled up with zeros, so each set has one value per category.
        for (int r = 0; r < rows; ++r)
            set->append(r < p.hours.size() ? double(p.hours[r].quants) : 0.0);
        series->append(set);
    }
    chart->addSeries(series);
    // A category axis takes each label once; a part of more than a day
    // repeats its hours, told apart by invisible marks.
    QStringList categories;
    for (QString label : rowLabels()) {
        // With one part of 50 hours from 14:00, "14 a 15" comes up three times: plain, with one
        // mark and with two.
        while (categories.contains(label))
            label += QChar(0x200B);
        categories << label;
    }
    auto* hours = new QBarCategoryAxis(chart);
    hours->append(categories);
    // Upright, a day of hours leaves each label too narrow a column. On its
    // side a label still needs a little more than a long part's column: it
    // is drawn whole, close to its neighbours, rather than cut to dots.
    hours->setLabelsAngle(-90);
    hours->setTruncateLabels(false);
    chart->addAxis(hours, Qt::AlignBottom);
    series->attachAxis(hours);
    // Whole QSOs on the value axis, about ten steps at most.
    qint64 most = 1;
    // Starting from 1 keeps the step at 1 or more, so the division below has no zero divisor even
    // when no QSOs were logged.
    for (const PartActivity& p : parts_)
        for (const HourSlot& h : p.hours)
            most = std::max(most, h.quants);
    // Both divisions round up: with 47 QSOs in the fullest hour the step is 56 / 10 = 5 and the
    // axis ends at 51 / 5 * 5 = 50, ten steps of whole numbers.
    const qint64 step = (most + 9) / 10;
    auto* qsos = new QValueAxis(chart);
    qsos->setTitleText(QStringLiteral("QSOs"));
    qsos->setLabelFormat(QStringLiteral("%d"));
    qsos->setRange(0, double((most + step - 1) / step * step));
    qsos->setTickType(QValueAxis::TicksDynamic);
    qsos->setTickAnchor(0);
    qsos->setTickInterval(double(step));
    chart->addAxis(qsos, Qt::AlignLeft);
    series->attachAxis(qsos);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

QImage ActivityChartWindow::picture() const
{
    // grab() renders the widget even while it is hidden, which lets the constructor save the
    // picture before the window is shown.
    return g_->grab().toImage();
}

void ActivityChartWindow::print()
{
    const QString name = contestDb().scalar(kContestName, {state().LlistaActual}).toString();
    const QImage image = picture();
    std::shared_ptr<PrintOutput> output = PrintOutput::ask(this);
    if (!output)
        return;
    MmPrinter printer(output);
    printer.setOrientation(QPageLayout::Landscape);
    printer.setFont(QStringLiteral("ARIAL"), 20);
    printer.moveTo(int((280 - printer.textWidth(name)) / 2), 20);
    printer.print(name);
    printer.picture(image, 10, 30, 270, 180);
    printer.endDocument();
    say(this, MsgIcon::Information, QStringLiteral("Gráfico enviado a impresora"),
        QStringLiteral("Gràfic enviat a impressora"), QStringLiteral("Fin proceso"), QStringLiteral("Fi procés"));
}

void ActivityChartWindow::click(const QString& key)
{
    if (key == QLatin1String("IMPRIMIR")) {
        // Caught here so that a failed query in print() becomes a message and does not leave the
        // slot as an exception.
        try {
            print();
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    } else if (key == QLatin1String("SALIR")) {
        reject();
    }
}

void registerActivityChartWindow()
{
    // The dialog lives on the stack and exec() blocks until it closes. In the dossier's mode the
    // constructor has already written the picture when exec() starts.
    registerDialog(ActivityChartWindow::Name, [](QWidget* owner) {
        ActivityChartWindow window(owner);
        window.exec();
    });
}

}  // namespace kx
