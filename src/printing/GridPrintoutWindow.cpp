/*
 * Builds the dialog that picks columns and paper orientation, and sends the chosen listing to a
 * printer or PDF. The columns are read from the log's grid once, at construction, into two lists
 * that run in parallel: the column descriptions and their check boxes. Printing filters the first
 * list by the second, asks for an output and hands both to printGridListing() with a callback that
 * reads the log's model. The rows are therefore read at printing time, while the columns are those
 * the grid had when the dialog was built.
 */
#include "printing/GridPrintoutWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "printing/MmPrinter.h"
#include "printing/PrintButtons.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace kx {

const QString GridPrintoutWindow::Name = QStringLiteral("QueImpre");

GridPrintoutWindow::GridPrintoutWindow(LogWindow& log, QWidget* parent) : QDialog(parent), log_(log)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Impresión listado QSOs"));
    setModal(true);
    build();
    // Comes after build(), when the title and the child widgets exist.
    applyWindowTexts(this);
}

void GridPrintoutWindow::build()
{
    resize(560, 480);
    auto* layout = new QHBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Seleccione los datos que desee imprimir en el listado"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* frameLayout = new QVBoxLayout(frame);
    // A grid may show many columns: their boxes scroll, the note stays in sight.
    auto* area = new QScrollArea(frame);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Its boxes take Tab, and it follows them.
    area->setFocusPolicy(Qt::NoFocus);
    auto* sheet = new QWidget(area);
    auto* boxes = new QVBoxLayout(sheet);
    area->setWidget(sheet);
    frameLayout->addWidget(area, 1);

    // The grid's visible columns in the order the grid shows them.
    const QsoGridModel* model = log_.qsos();
    const QTableView* grid = log_.grid();
    const QHeaderView* header = grid->horizontalHeader();
    // Goes by position on screen and translates it to the model's column, so a column the operator
    // has dragged to the front is also listed first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c < 0 || grid->isColumnHidden(c) || !model->column(c).visible)
            continue;
        const GridColumn& column = model->column(c);
        ListingColumn listing;
        listing.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        listing.field = column.dataField;
        listing.numberFormat = column.numberFormat;
        // A column the grid reports as 0 wide takes the model's width instead; with 0 it would get
        // nothing but the 3 mm gap in listingWidths().
        listing.gridWidth = grid->columnWidth(c) > 0 ? grid->columnWidth(c) : column.width;
        listing.rightAligned = column.alignment == 1;
        columns_ << listing;
        auto* box = new QCheckBox(listing.caption, sheet);
        // The column has already been appended, so the size counts from 1: the first box is member
        // 1, as in columnBox(1).
        setArrayMember(box, QStringLiteral("Check1"), int(columns_.size()));
        box->setChecked(true);
        boxes->addWidget(box);
        boxes_ << box;
    }
    auto* note = new QHBoxLayout;
    auto* icon = new QLabel(frame);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* label1 = new QLabel(QStringLiteral("Este apartado imprime el listado de los QSOs que aparecen en pantalla. NO "
                                             "es la impresión del log para enviar a la organización"),
                              frame);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    note->addWidget(icon, 0, Qt::AlignTop);
    note->addWidget(label1, 1);
    // Takes up the spare height below the last box, so that a few boxes stay together at the top
    // of the sheet.
    boxes->addStretch(1);
    frameLayout->addLayout(note);
    layout->addWidget(frame, 1);

    auto* side = new QVBoxLayout;
    auto* label2 = new QLabel(QStringLiteral("Orientación del papel"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    side->addWidget(label2);
    auto* sheets = new QGridLayout;
    // Draws a small empty frame as a picture of the sheet, 28 x 40 pixels upright and 40 x 28
    // turned, above the radio button it belongs to.
    const auto paper = [this](const char* name, QSize size) {
        auto* shape = new QFrame(this);
        shape->setObjectName(QString::fromLatin1(name));
        shape->setFrameShape(QFrame::Box);
        shape->setFixedSize(size);
        return shape;
    };
    sheets->addWidget(paper("Shape1", QSize(28, 40)), 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    sheets->addWidget(paper("Shape2", QSize(40, 28)), 0, 1, Qt::AlignBottom | Qt::AlignHCenter);
    // Only this button is kept as a member: the two share a parent, so Qt lets just one be
    // checked, and printListing() takes "not upright" as landscape.
    upright_ = new QRadioButton(QStringLiteral("Vertical"), this);
    upright_->setObjectName(QStringLiteral("Option1"));
    upright_->setChecked(true);
    auto* turned = new QRadioButton(QStringLiteral("Apaisado"), this);
    turned->setObjectName(QStringLiteral("Option2"));
    sheets->addWidget(upright_, 1, 0);
    sheets->addWidget(turned, 1, 1);
    side->addLayout(sheets);
    side->addStretch(1);
    addPrintButtons(this, side, [this] { printListing(); });
    layout->addLayout(side);
}

void GridPrintoutWindow::printListing()
{
    QList<ListingColumn> chosen;
    // Box i belongs to column i because build() appends to both lists together; the chosen columns
    // keep the grid's order.
    for (qsizetype i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked())
            chosen << columns_[i];
    const QsoGridModel* model = log_.qsos();
    const QString title = log_.label(1) ? log_.label(1)->text() : QString();
    try {
        // A null output means that the print dialog was not accepted: nothing is printed or
        // reported, and the log's current row stays where it is.
        const auto output = PrintOutput::ask(this);
        if (!output)
            return;
        MmPrinter printer(output);
        // The callback gives stored values, not display texts, because listingCell() does the
        // formatting and needs the raw value.
        printGridListing(printer, upright_->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape, title, chosen,
                         model->count(),
                         [model](int row, const QString& field) { return model->storedValue(row, field); });
    } catch (const std::runtime_error& e) {
        // MmPrinter throws when the document cannot be started. The printer object is already
        // destroyed here, and the return skips both the success message and the move to the first
        // row.
        sayAsIs(this, MsgIcon::Critical, QString::fromUtf8(e.what()), QStringLiteral("Error"));
        return;
    }
    say(this, MsgIcon::Information, QStringLiteral("Listado enviado a impresora"),
        QStringLiteral("Llistat enviat a impressora"), QStringLiteral("Ok"), QStringLiteral("Ok"));
    // The log's rows are left on the first one, as after any listing of them.
    if (model->count() > 0) {
        // The current column is kept, or column 0 is used when no cell was current; an empty log
        // has no row 0 to select.
        const QModelIndex current = log_.grid()->currentIndex();
        log_.grid()->setCurrentIndex(model->index(0, current.isValid() ? current.column() : 0));
    }
}

}  // namespace kx
