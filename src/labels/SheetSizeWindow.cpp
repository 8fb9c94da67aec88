/*
 * Edits the geometry of the label sheet in seven text boxes and draws the resulting sheet beside
 * them. The constructor fills the boxes from Contest.mdb; from then on they hold the working
 * values, and previewRects() turns their text into rectangles that the preview widget asks for
 * whenever it paints. store() reads the same boxes, writes the sheet and only then has the open
 * label windows redraw. The index of a box has one fixed meaning throughout, which ties the
 * captions, the loading, the preview and the storing together.
 */
#include "labels/SheetSizeWindow.h"

#include "labels/LabelDesign.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelWindow.h"
#include "shell/MainWindow.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace kx {

const QString SheetSizeWindow::Name = QStringLiteral("MidaEtis");

namespace {

// `Picture1`: the sheet with one rectangle per label.
class SheetPreview : public QWidget {
public:
    // The owner pointer is not owned. The constructor below also passes itself as parent, so Qt
    // destroys this widget with its owner and the pointer stays valid while it is painted.
    SheetPreview(SheetSizeWindow* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(QStringLiteral("Picture1"));
        // Integer division gives 317 x 448 pixels, close to the proportions of A4.
        setFixedSize(4765 / 15, 6720 / 15);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(224, 224, 224));
        // Pixels per millimetre of an A4 sheet, 210 x 297 mm: about 1.51 both ways, so labels keep
        // their shape.
        const double sx = width() / 210.0;
        const double sy = height() / 297.0;
        for (const QRectF& r : owner_->previewRects()) {
            const QRectF s(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
            // The white area is drawn one pixel smaller on each side. The painter has no brush
            // set, so drawRect() then adds only the outline and leaves the white in place.
            p.fillRect(s.adjusted(1, 1, -1, -1), Qt::white);
            p.setPen(Qt::black);
            p.drawRect(s);
        }
    }

private:
    SheetSizeWindow* owner_;
};

}  // namespace

SheetSizeWindow::SheetSizeWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Tamaño de las etiquetas"));
    auto* grid = new QGridLayout(this);
    picture1_ = new SheetPreview(this, this);
    grid->addWidget(picture1_, 0, 0, 6, 1);
    struct Row {
        const char* caption;
        const char* unit;
    };
    // The row number is the index into text1_: 0 width, 1 height, 2 gap to the side, 3 gap below,
    // 4 labels across, 5 labels down, 6 top margin. Moving a row means changing the constructor's
    // values array, previewRects() and store() with it.
    static const Row rows[7] = {{"Anchura", "mm."},       {"Altura", "mm."},         {"Con la de al lado", "mm."},
                                {"Con la inferior", "mm."}, {"De lado", "etiquetas"}, {"Una sobre otra", "etiquetas"},
                                {"Margen", ""}};
    static const char* frames[4] = {"Medidas de la etiqueta", "Separaciones entre etiquetas", "Etiquetas por hoja",
                                    "Margen superior de la hoja"};
    int label = 1;
    for (int f = 0; f < 4; ++f) {
        auto* frame = new QGroupBox(QString::fromUtf8(frames[f]), this);
        frame->setObjectName(QStringLiteral("Frame%1").arg(f + 1));
        auto* g = new QGridLayout(frame);
        // Each frame takes two rows, f = 1 taking 2 and 3. The last would take 6 and 7, and the
        // limit of 7 leaves it with the margin alone.
        for (int i = 2 * f; i < std::min(7, 2 * f + 2); ++i) {
            // The first six rows use up two numbers each, Label1 to Label12, so the counter stands
            // at 13 when the margin's caption is reached and skips to 14.
            if (label == 13)
                label = 14;  // Label13 and Label15 are the notes
            auto* c = new QLabel(QString::fromUtf8(rows[i].caption), frame);
            c->setObjectName(QStringLiteral("Label%1").arg(label++));
            text1_[i] = new QLineEdit(frame);
            setArrayMember(text1_[i], QStringLiteral("Text1"), i);
            text1_[i]->setMaximumWidth(70);
            g->addWidget(c, i - 2 * f, 0);
            g->addWidget(text1_[i], i - 2 * f, 1);
            // The margin has an empty unit and so gets no unit label.
            if (*rows[i].unit) {
                auto* u = new QLabel(QString::fromUtf8(rows[i].unit), frame);
                u->setObjectName(QStringLiteral("Label%1").arg(label++));
                g->addWidget(u, i - 2 * f, 2);
            }
        }
        if (f == 3) {
            auto* note = new QLabel(QStringLiteral("(*) Hay que tener en cuenta que muchas impresoras por defecto ya "
                                                   "llevan un margen superior."),
                                    frame);
            note->setObjectName(QStringLiteral("Label15"));
            note->setWordWrap(true);
            g->addWidget(note, 1, 0, 1, 3);
        }
        grid->addWidget(frame, f, 1, 1, 2);
    }
    auto* label13 = new QLabel(QStringLiteral("Las etiquetas deben estar en una hoja de tamaño DIN A4"), this);
    label13->setObjectName(QStringLiteral("Label13"));
    label13->setWordWrap(true);
    grid->addWidget(label13, 4, 1, 1, 2);
    auto* command1 = new QPushButton(QStringLiteral("Previsualización"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* command4 = new QPushButton(QStringLiteral("Salir"), this);
    command4->setObjectName(QStringLiteral("Command4"));
    grid->addWidget(command1, 5, 1);
    grid->addWidget(command4, 5, 2);
    connect(command1, &QPushButton::clicked, this, &SheetSizeWindow::preview);
    connect(command4, &QPushButton::clicked, this, &SheetSizeWindow::store);
    onEscape(this, [command4] { command4->click(); });
    sizeOrMaximise(this, QSize(793, 510));  // 11900 x 7650 twips

    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    labeldesign::fillEmptyMargin(db);
    const LabelSheet s = labeldesign::readSheet(db);
    // The two counts are converted explicitly because a braced list does not allow an int variable
    // to narrow to double.
    const double values[7] = {s.amplada, s.altura, s.espaiCostat, s.espaiSobre, double(s.costat), double(s.sobre), s.marge};
    for (int i = 0; i < 7; ++i)
        text1_[i]->setText(QString::number(values[i]));
    applyWindowTexts(this);
    // Qt drops this delayed call if the window is destroyed within the 100 ms.
    QTimer::singleShot(100, this, &SheetSizeWindow::preview);
}

// Works from the text as typed, stored or not. The first column starts at 0, as there is no side
// margin, and the top margin shifts the rows down. With labels 60 x 40, gaps of 2 and a margin of
// 10, row 3 of column 2 lies at left 60 + 2 = 62 and top 80 + 4 + 10 = 94. A count of zero gives
// an empty list and a bare sheet.
QList<QRectF> SheetSizeWindow::previewRects() const
{
    QList<QRectF> out;
    auto v = [this](int i) { return typedNumber(text1_[i]->text()); };
    const int across = labelCount(v(4)), down = labelCount(v(5));
    for (int r = 1; r <= down; ++r)
        for (int c = 1; c <= across; ++c) {
            const double left = (c - 1) * v(0) + (c - 1) * v(2);
            const double top = (r - 1) * v(1) + (r - 1) * v(3) + v(6);
            out << QRectF(left, top, v(0), v(1));
        }
    return out;
}

// update() only asks for a repaint; the boxes are read later, when paintEvent() calls
// previewRects().
void SheetSizeWindow::preview() { picture1_->update(); }

void SheetSizeWindow::store()
{
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Starts from the stored sheet, so a member that has no box here would keep its value when the
    // whole sheet is written back.
    LabelSheet s = labeldesign::readSheet(db);
    auto v = [this](int i) { return typedNumber(text1_[i]->text()); };
    s.amplada = v(0);
    s.altura = v(1);
    s.espaiCostat = v(2);
    s.espaiSobre = v(3);
    s.costat = labelCount(v(4));
    s.sobre = labelCount(v(5));
    s.marge = v(6);
    // Must come before the redrawing below: MostrarEtiqueta() reads the sheet from the database
    // and would otherwise show the old one.
    labeldesign::writeSheet(db, s);
    if (MainWindow* m = MainWindow::instance()) {
        // qobject_cast gives null for a null pointer or a window of another type, so the redraw is
        // skipped then. For the label window it also puts the chosen first label back to 1.
        if (auto* etis = qobject_cast<LabelWindow*>(m->openWindow(LabelWindow::Name)))
            etis->MostrarEtiqueta();
        if (auto* des = qobject_cast<LabelDesigner*>(m->openWindow(LabelDesigner::Name)))
            des->DibuixarEtiqueta();
    }
    MainWindow::closeChild(this);
}

void registerLabelWindows()
{
    // The factories make windows without a parent. The Name given here is the one store() uses to
    // look the windows up, so both must use the same constant.
    MainWindow::registerWindow(LabelWindow::Name, [] { return new LabelWindow; });
    MainWindow::registerWindow(LabelDesigner::Name, [] { return new LabelDesigner; });
    MainWindow::registerWindow(SheetSizeWindow::Name, [] { return new SheetSizeWindow; });
}

}  // namespace kx
