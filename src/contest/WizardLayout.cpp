// The wizard's controls as designed: names, captions and places of the six tabs.
#include "contest/WizardGrid.h"
#include "contest/WizardWindow.h"
#include "shell/MainWindow.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kx {

namespace {

// Keeps a box over the run of blanks in a caption ("vale            puntos."),
// wherever the caption's language puts it.
class GapPlacer : public QObject {
public:
    // The placer is owned by the captioned widget, and the box becomes a child of that widget too,
    // so both are destroyed with it. That is why callers create a placer and keep no pointer. The
    // box must not also be put in a layout, which would fight over its geometry.
    GapPlacer(QWidget* captioned, QWidget* box) : QObject(captioned), captioned_(captioned), box_(box)
    {
        box_->setParent(captioned_);
        captioned_->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // After each of these events the gap may lie elsewhere or the height may differ, so it is
        // measured again. Returning false lets the event go on to the captioned widget.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::DynamicPropertyChange
            || e->type() == QEvent::FontChange || e->type() == QEvent::LayoutRequest)
            place();
        return false;
    }

private:
    // Finds where the caption's text starts, measures the text before the first run of three or
    // more blanks, and lays the box over that run. The measuring uses the widget's current font
    // and text, so nothing is remembered between calls.
    void place()
    {
        QString text;
        int left = 0;
        if (auto* b = qobject_cast<QRadioButton*>(captioned_)) {
            text = b->text();
            QStyleOptionButton opt;
            opt.initFrom(b);
            // A radio button's text begins after its round indicator, and the style knows how wide
            // that is; measuring from the widget's edge would put the box too far left.
            left = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).left();
        } else if (auto* l = qobject_cast<QLabel*>(captioned_)) {
            text = l->text();
            // A label's indent is negative when it is left to Qt, and that counts as zero here.
            left = l->contentsRect().left() + qMax(0, l->indent());
        }
        static const QRegularExpression blanks(QStringLiteral(" {3,}"));
        const QRegularExpressionMatch m = blanks.match(text);
        const QFontMetrics fm(captioned_->font());
        int x = left;
        // Used when the caption has no run of blanks: the box then sits at the start of the text,
        // five digits wide.
        int width = fm.horizontalAdvance(QStringLiteral("00000"));
        if (m.hasMatch()) {
            x += fm.horizontalAdvance(text.left(m.capturedStart())) + fm.horizontalAdvance(' ');
            // One blank is left free at each side of the box. With blanks of 4 pixels, a run of 12
            // gives a box of 48 - 8 = 40 pixels starting 4 pixels into the run; a run of 3 would
            // give 4 pixels and is raised to 24.
            width = qMax(24, fm.horizontalAdvance(m.captured()) - 2 * fm.horizontalAdvance(' '));
        }
        // The box is never taller than the widget it lies on, and it is centred in the height.
        // Callers give the captioned widget a minimum height so that the box is not squeezed.
        const int h = qMin(captioned_->height(), box_->sizeHint().height());
        box_->setGeometry(x, (captioned_->height() - h) / 2, width, h);
        box_->raise();
    }

    QWidget* captioned_;
    QWidget* box_;
};

// Keeps a scroll area as wide as its contents, so only the rows scroll, up
// and down: no button of a row ever sits behind a horizontal scroll bar.
class WholeWidth : public QObject {
public:
    // The area must already have its widget, since the filter is installed on it here. The object
    // belongs to the area and needs no other owner.
    explicit WholeWidth(QScrollArea* area) : QObject(area), area_(area)
    {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A layout request reaches the contents when a row is added, shown or given a longer text.
        // The vertical scroll bar is counted even while it is hidden, so its appearing covers
        // nothing: contents of 300 pixels, a bar of 16 and no frame make 316.
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
            area_->setMinimumWidth(area_->widget()->minimumSizeHint().width()
                                   + area_->verticalScrollBar()->sizeHint().width() + 2 * area_->frameWidth());
        return false;
    }

private:
    QScrollArea* area_;
};

// Returns the widget with its own type, so that it can be created, named and stored or added to a
// layout in one expression.
template <class T>
T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Several widgets share one array name and differ by index; arrayMember finds them again by the
// same pair. The panel's call box, for example, is "Text1" with index 0.
template <class T>
T* member(T* w, const QString& array, int index)
{
    setArrayMember(w, array, index);
    return w;
}

// The label, like the widgets from the next two helpers, has no parent yet. It gets one when a
// layout that is set on a widget takes it, or through a GapPlacer, so each result has to end in
// one of these.
QLabel* label(const QString& name, const QString& caption)
{
    return named(new QLabel(caption), name);
}

QGroupBox* frame(const QString& name, const QString& caption)
{
    return named(new QGroupBox(caption), name);
}

QLineEdit* box(const QString& name)
{
    return named(new QLineEdit, name);
}

// Callers hide and size columns only after this returns, because the header has no sections until
// the model is set. The view does not own the model; the wizard does, as its parent.
QTableView* grid(const QString& name, WizardGridModel* model)
{
    auto* g = named(new QTableView, name);
    g->setModel(model);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    // Just wide enough for the "*" that the model gives as the vertical heading of its extra row.
    g->verticalHeader()->setFixedWidth(18);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A plain click only selects. Editing starts with a double click, the edit key or simply
    // typing, which replaces the cell's text.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    tabLeavesGrid(g);
    return g;
}

// An option's handler runs when it becomes the chosen one, by the user or by the loading.
template <class F>
void onChosen(QRadioButton* option, F handler)
{
    // When the choice moves, `toggled` comes from both options: with false from the one left and
    // with true from the one chosen. Only the second runs the handler. Checking an option that is
    // already checked sends nothing, so the handler does not run again.
    QObject::connect(option, &QRadioButton::toggled, option, [handler](bool on) {
        if (on)
            handler();
    });
}

// One point smaller than the system's fixed font but at least 7: 10 becomes 9, and 7.5 becomes 7.
// A font sized in pixels reports -1 points and also ends at 7.
QFont fixedPitch()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(qMax(7.0, f.pointSizeF() - 1));
    return f;
}

}  // namespace

// `tab` must be 0 to 5, as it indexes the table of names. The table lists the buttons from Finish
// to Cancel, while the row shows them the other way round: on tab 0 it reads Command8, Command7,
// Command6, Command5 from left to right.
QWidget* WizardWindow::navigationRow(int tab)
{
    // Finalizar, Siguiente, Anterior, Cancelar of each tab, as numbered in the design.
    static const int names[6][4] = {{5, 6, 7, 8},     {12, 11, 10, 9},  {16, 15, 14, 13},
                                    {20, 19, 18, 17}, {24, 23, 22, 21}, {25, 26, 27, 28}};
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 0);
    h->addStretch();
    auto* cancel = named(new QPushButton(QStringLiteral("Cancelar")), QStringLiteral("Command%1").arg(names[tab][3]));
    auto* back = named(new QPushButton(QStringLiteral("<< Anterior")), QStringLiteral("Command%1").arg(names[tab][2]));
    auto* forward =
        named(new QPushButton(QStringLiteral("Siguiente >>")), QStringLiteral("Command%1").arg(names[tab][1]));
    auto* finishButton =
        named(new QPushButton(QStringLiteral("Finalizar")), QStringLiteral("Command%1").arg(names[tab][0]));
    for (QPushButton* b : {cancel, back, forward, finishButton}) {
        b->setMinimumWidth(96);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter pressed in a
        // text box would then click one of them.
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    // The first tab has nothing before it and the last nothing after it, so those buttons stay
    // visible but disabled, and below they get no handler either. Finish starts enabled on the
    // last tab alone.
    back->setEnabled(tab != 0);
    forward->setEnabled(tab != 5);
    finishButton->setEnabled(tab == 5);
    // The frame goes with the wizard; closing the wizard alone would leave it empty on screen.
    connect(cancel, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    if (tab > 0)
        connect(back, &QPushButton::clicked, this, [this, tab] { previous(tab); });
    if (tab < 5)
        connect(forward, &QPushButton::clicked, this, [this, tab] { next(tab); });
    // The last tab's button goes straight to finish. On the other tabs it is wired to
    // finishRequested, which a click can reach only while the button is enabled.
    if (tab < 5)
        connect(finishButton, &QPushButton::clicked, this, &WizardWindow::finishRequested);
    else
        connect(finishButton, &QPushButton::clicked, this, &WizardWindow::finish);
    return row;
}

// Puts the button row under a page and gives all spare height to the page. The general and
// comments tabs add navigationRow to their own layouts instead, so they must not pass through here
// as well.
QWidget* WizardWindow::withNavigation(QWidget* page, int tab)
{
    auto* outer = new QWidget;
    auto* v = new QVBoxLayout(outer);
    v->addWidget(page, 1);
    v->addWidget(navigationRow(tab));
    return outer;
}

// The left column holds the holder's data above the operators grid; the right one holds the
// station data and the exchange options. Nothing is loaded here: the method only creates the
// widgets, names them and connects them.
QWidget* WizardWindow::buildGeneralTab()
{
    auto* page = new QWidget;
    auto* grid0 = new QGridLayout(page);

    auto* frame18 = frame(QStringLiteral("Frame18"), QStringLiteral("Datos del titular"));
    auto* f18 = new QGridLayout(frame18);
    // The index is the box's place in the "Text2" array, not its row. Here the indexes are 0 to 4
    // and 8, and the station table below has 5 to 7, so each of 0 to 8 is used once; the e-mail,
    // index 8, stands in row 5. An index used twice would make lookups ambiguous.
    const struct {
        int index;
        const char* label;
        const char* caption;
    } holder[] = {{0, "Label16", "Concurso"},      {1, "Label13", "Nombre"}, {2, "Label14", "Dirección"},
                  {3, "Label15", "CP./Población"}, {4, "Label17", "País"},   {8, "Label18", "E-mail"}};
    int r = 0;
    for (const auto& h : holder) {
        // Widget names are plain ASCII, but captions such as "Dirección" hold accented letters and
        // must be read as UTF-8.
        f18->addWidget(label(QString::fromLatin1(h.label), QString::fromUtf8(h.caption)), r, 0);
        auto* t = member(new QLineEdit, QStringLiteral("Text2"), h.index);
        t->installEventFilter(this);
        f18->addWidget(t, r++, 1);
    }
    // The search starts at the frame because the page has no parent yet, so the box is not below
    // the window while the page is being built.
    QFont bold = arrayMember<QLineEdit>(frame18, QStringLiteral("Text2"), 0)->font();
    bold.setBold(true);
    arrayMember<QLineEdit>(frame18, QStringLiteral("Text2"), 0)->setFont(bold);
    grid0->addWidget(frame18, 0, 0);

    auto* frame19 = frame(QStringLiteral("Frame19"), QStringLiteral("Otros datos"));
    auto* f19 = new QGridLayout(frame19);
    const struct {
        int index;
        const char* label;
        const char* caption;
    } station[] = {{5, "Label19", "QTH Locator"}, {6, "Label20", "Nombre QTH"}, {7, "Label22", "Altura"}};
    r = 0;
    for (const auto& s : station) {
        f19->addWidget(label(QString::fromLatin1(s.label), QString::fromUtf8(s.caption)), r, 0);
        auto* t = member(new QLineEdit, QStringLiteral("Text2"), s.index);
        t->installEventFilter(this);
        f19->addWidget(t, r++, 1);
    }
    arrayMember<QLineEdit>(frame19, QStringLiteral("Text2"), 7)->setAlignment(Qt::AlignRight);
    // After the loop `r` is 3, so the category takes the row under the three station boxes.
    f19->addWidget(label(QStringLiteral("Label23"), QStringLiteral("Categoría")), r, 0);
    auto* combo3 = named(new QComboBox, QStringLiteral("Combo3"));
    combo3->setEditable(true);
    // Free text may be typed without being added to the list. The prompt set next is edit text and
    // not an item, so reading the combo's text gives "<Seleccionar>" until something else is
    // chosen or typed.
    combo3->setInsertPolicy(QComboBox::NoInsert);
    combo3->setEditText(QStringLiteral("<Seleccionar>"));
    combo3->installEventFilter(this);
    f19->addWidget(combo3, r, 1);

    auto* frame17 = frame(QStringLiteral("Frame17"), QStringLiteral("Tipo controles"));
    auto* f17 = new QGridLayout(frame17);
    auto* option15 = named(new QRadioButton(QStringLiteral("Número correlativo")), QStringLiteral("Option15"));
    auto* option16 = named(new QRadioButton(QStringLiteral("Matrícula")), QStringLiteral("Option16"));
    auto* option17 = named(new QRadioButton(QStringLiteral("No se pasan controles")), QStringLiteral("Option17"));
    auto* text9 = box(QStringLiteral("Text9"));
    text9->installEventFilter(this);
    text9->setMaximumWidth(90);
    auto* image1 = named(new QLabel, QStringLiteral("Image1"));
    image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowLeft).pixmap(16, 16));
    auto* label21 = label(QStringLiteral("Label21"), QStringLiteral("Pon tu matrícula"));
    // The arrow and its hint belong to the registration box beside them and start hidden.
    image1->hide();
    label21->hide();
    f17->addWidget(option15, 0, 0, 1, 4);
    f17->addWidget(option16, 1, 0);
    f17->addWidget(text9, 1, 1);
    f17->addWidget(image1, 1, 2);
    f17->addWidget(label21, 1, 3);
    f17->setColumnStretch(3, 1);
    f17->addWidget(option17, 2, 0, 1, 4);
    // Each handler keeps its own copy of the counter: 1 for the serial number, 2 for the
    // registration, 3 for no exchange. The order in the loop therefore decides what exchangeChosen
    // receives. No option is checked yet, so no handler runs while the tab is built.
    int kind = 0;
    for (QRadioButton* o : {option15, option16, option17})
        onChosen(o, [this, k = ++kind] { exchangeChosen(k); });

    auto* right = new QVBoxLayout;
    right->addWidget(frame19);
    right->addWidget(frame17);
    right->addStretch();
    // Spans both rows of the left column, so the station and exchange frames stack independently
    // of the heights of the holder frame and the operators grid.
    grid0->addLayout(right, 0, 1, 2, 1);

    auto* frame6 = frame(QStringLiteral("Frame6"), QStringLiteral("Multioperador - Operadores"));
    auto* f6 = new QVBoxLayout(frame6);
    // The first string of each column is the field name in the recordset and has to match it
    // exactly; the second is just the heading. The model's parent is the wizard, which also keeps
    // the pointer to set its source.
    operatorsModel_ = new WizardGridModel({{QStringLiteral("Num contest"), QStringLiteral("Num contest")},
                                           {QStringLiteral("Indicatiu"), QStringLiteral("Indicativo")},
                                           {QStringLiteral("Nom"), QStringLiteral("Nombre")}},
                                          this);
    operatorsModel_->setAllowAdd(true);
    auto* dbgrid2 = grid(QStringLiteral("DBGrid2"), operatorsModel_);
    // The contest number is hidden from the user but remains model column 0, so the call is still
    // column 1 here and in the model's `check`.
    dbgrid2->setColumnHidden(0, true);
    dbgrid2->setColumnWidth(1, 110);
    dbgrid2->installEventFilter(this);
    f6->addWidget(dbgrid2);
    grid0->addWidget(frame6, 1, 0);
    grid0->setColumnStretch(0, 3);
    grid0->setColumnStretch(1, 2);
    grid0->addWidget(navigationRow(0), 2, 0, 1, 2);
    return page;
}

// The left side lists the logs, one row per band; the right side shows the details of one of them,
// the row given by panelRow(). Edits in the panel are copied at once to that row's labels.
QWidget* WizardWindow::buildListsTab()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;

    auto* frame2 = frame(QStringLiteral("Frame2"), QStringLiteral("Logs / Bandas del concurso"));
    auto* f2 = new QVBoxLayout(frame2);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows' own boxes and buttons take Tab, and it follows them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Kept as a member because the rows are added to its grid later; only the headings and the
    // hidden model row are made here.
    listRows_ = new QWidget;
    auto* rows = new QGridLayout(listRows_);
    rows->setVerticalSpacing(2);
    rows->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Banda")), 0, 1);
    rows->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Modo")), 0, 2);
    rows->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Indicativo")), 0, 3);
    // Element 0 of each row array is the hidden model the rows are made from.
    auto* shape0 = member(new QLabel(QStringLiteral("►")), QStringLiteral("Shape1"), 0);
    auto* check0 = member(new QCheckBox, QStringLiteral("Check1"), 0);
    auto* mode0 = member(new QLabel, QStringLiteral("Label4"), 0);
    auto* call0 = member(new QLabel, QStringLiteral("Label5"), 0);
    auto* modify0 = member(new QPushButton(QStringLiteral("Modificar")), QStringLiteral("Command29"), 0);
    int c = 0;
    // The five model widgets go in columns 0 to 4 of grid row 1. Once hidden they take no room in
    // the layout, so the first visible row follows directly under the headings.
    for (QWidget* w : std::initializer_list<QWidget*>{shape0, check0, mode0, call0, modify0}) {
        rows->addWidget(w, 1, c++);
        w->hide();
    }
    rows->setColumnStretch(3, 1);
    // An empty row far below takes the spare height and keeps the real rows together at the top.
    // Rows must stay under index 100 for this to hold.
    rows->setRowStretch(100, 1);
    scroll->setWidget(listRows_);
    // Has to come after setWidget, since the constructor reaches for the area's widget.
    new WholeWidth(scroll);
    f2->addWidget(scroll);
    left->addWidget(frame2);
    h->addLayout(left, 2);

    auto* frame3 = frame(QStringLiteral("Frame3"), QStringLiteral("Datos de la lista"));
    auto* f3 = new QGridLayout(frame3);
    f3->addWidget(label(QStringLiteral("Label6"), QStringLiteral("Indicativo")), 0, 0);
    auto* call = member(new QLineEdit, QStringLiteral("Text1"), 0);
    f3->addWidget(call, 0, 1);
    f3->addWidget(label(QStringLiteral("Label7"), QStringLiteral("Banda")), 0, 2);
    // Named like a combo box but made as a sunken label: the band is shown here and cannot be
    // changed by the user.
    auto* combo1 = label(QStringLiteral("Combo1"), QString());
    combo1->setFrameShape(QFrame::Panel);
    combo1->setFrameShadow(QFrame::Sunken);
    combo1->setMinimumWidth(combo1->fontMetrics().horizontalAdvance(QStringLiteral("10000 MHz")) + 8);
    f3->addWidget(combo1, 0, 3);
    f3->addWidget(label(QStringLiteral("Label8"), QStringLiteral("Modo")), 1, 2);
    auto* combo2 = named(new QComboBox, QStringLiteral("Combo2"));
    combo2->setEditable(true);
    combo2->setInsertPolicy(QComboBox::NoInsert);
    combo2->addItems({QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM"), QStringLiteral("<Todos>")});
    combo2->installEventFilter(this);
    // textActivated comes from the user's choice and not from text set by code, so loading the
    // panel does not write to the row through this handler. If panelRow() names no existing row,
    // nothing is written.
    connect(combo2, &QComboBox::textActivated, this, [this](const QString& text) {
        if (QLabel* l = arrayMember<QLabel>(this, QStringLiteral("Label4"), panelRow()))
            l->setText(text);
    });
    f3->addWidget(combo2, 1, 3);
    f3->addWidget(label(QStringLiteral("Label9"), QStringLiteral("TX / RX")), 1, 0);
    auto* txrx = member(new QLineEdit, QStringLiteral("Text1"), 1);
    f3->addWidget(txrx, 1, 1);
    f3->addWidget(label(QStringLiteral("Label10"), QStringLiteral("Antena")), 2, 0);
    auto* antenna = member(new QLineEdit, QStringLiteral("Text1"), 2);
    f3->addWidget(antenna, 2, 1, 1, 3);
    // All three boxes share one handler that copies the call, index 0, to the row's label.
    // textChanged is sent for text set by code too, so panelRow() must already give the row being
    // loaded; otherwise the call would land on another row's label.
    for (QLineEdit* t : {call, txrx, antenna}) {
        t->installEventFilter(this);
        connect(t, &QLineEdit::textChanged, this, [this] {
            if (QLabel* l = arrayMember<QLabel>(this, QStringLiteral("Label5"), panelRow()))
                l->setText(arrayMember<QLineEdit>(this, QStringLiteral("Text1"), 0)->text());
        });
    }
    // Tab follows the eye: call, TX / RX and mode, antenna.
    setTabOrder(call, txrx);
    // Each call places its second widget right after its first, so the chain has to be made from
    // front to back. The widgets are already children of frame3 by now, as Qt wants both in the
    // same window.
    setTabOrder(txrx, combo2);
    setTabOrder(combo2, antenna);
    auto* label24 = label(QStringLiteral("Label24"), QString());
    label24->hide();
    f3->addWidget(label24, 2, 4);

    auto* parts = label(QStringLiteral("Label11"), QStringLiteral("Esta lista consta de           módulo(s) horario(s)."));
    auto* text30 = box(QStringLiteral("Text30"));
    text30->setAlignment(Qt::AlignRight);
    text30->installEventFilter(this);
    new GapPlacer(parts, text30);
    // The box lies over the label outside any layout, so the label's own size hint knows nothing
    // of it; without this height the box would be cut to one line of text.
    parts->setMinimumHeight(text30->sizeHint().height() + 2);
    f3->addWidget(parts, 3, 0, 1, 4);
    f3->addWidget(named(new QCheckBox(QStringLiteral("Los QSOs de una parte SÍ se puede repetir en otra")),
                        QStringLiteral("Check3")),
                  4, 0, 1, 4);
    // The two headings "Hora" belong to different fields, so code must tell the columns apart by
    // field or index and not by heading. Adding is not switched on for this model, so the grid
    // shows no extra row.
    partsModel_ = new WizardGridModel({{QStringLiteral("Data inici"), QStringLiteral("Desde"), WizardColumn::Kind::Date},
                                       {QStringLiteral("Hora inici"), QStringLiteral("Hora"), WizardColumn::Kind::Time},
                                       {QStringLiteral("Data final"), QStringLiteral("Hasta"), WizardColumn::Kind::Date},
                                       {QStringLiteral("Hora final"), QStringLiteral("Hora"), WizardColumn::Kind::Time},
                                       {QStringLiteral("QTH Locator"), QStringLiteral("QTH Locator")}},
                                      this);
    auto* dbgrid1 = grid(QStringLiteral("DBGrid1"), partsModel_);
    // grid() worked out the row height from the default font, so it is computed again for this
    // one; the headings get the same font.
    QFont f = dbgrid1->font();
    f.setPointSize(10);
    dbgrid1->setFont(f);
    dbgrid1->horizontalHeader()->setFont(f);
    dbgrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    // The four date and time columns get equal widths, enough for "00/00/00" with 24 pixels to
    // spare. The locator, column 4, is hidden but stays in the model.
    for (int i = 0; i < 4; ++i)
        dbgrid1->setColumnWidth(i, QFontMetrics(f).horizontalAdvance(QStringLiteral("00/00/00")) + 24);
    dbgrid1->setColumnHidden(4, true);
    f3->addWidget(dbgrid1, 5, 0, 1, 4);
    f3->setRowStretch(5, 1);
    f3->setColumnStretch(1, 1);
    // Hidden while no list is open for editing; the logs on the left then have the tab to
    // themselves.
    frame3->hide();
    h->addWidget(frame3, 3);

    return withNavigation(page, 1);
}

// The scoring method and the factors per mode share the upper row, and the way of reaching the
// final score takes the whole width below.
QWidget* WizardWindow::buildScoringTab()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setContentsMargins(0, 0, 0, 0);

    auto* frame10 = frame(QStringLiteral("Frame10"), QStringLiteral("Método puntuación QSOs"));
    auto* f10 = new QVBoxLayout(frame10);
    // The blanks in front of the text are the gap that GapPlacer covers with the points box. A
    // translated caption needs a run of three or more blanks as well, or the box falls back to the
    // start of the text, over the words.
    auto* option1 = named(new QRadioButton(QStringLiteral("             puntos / Km.")), QStringLiteral("Option1"));
    auto* text20 = box(QStringLiteral("Text20"));
    text20->setText(QStringLiteral("1"));
    text20->setAlignment(Qt::AlignRight);
    new GapPlacer(option1, text20);
    auto* option2 = named(new QRadioButton(QStringLiteral("             puntos / QSO.")), QStringLiteral("Option2"));
    auto* text5 = box(QStringLiteral("Text5"));
    text5->setText(QStringLiteral("1"));
    text5->setAlignment(Qt::AlignRight);
    new GapPlacer(option2, text5);
    auto* option3 = named(new QRadioButton(QStringLiteral("Lo entraré manualmente en el log")), QStringLiteral("Option3"));
    // The buttons must be as high as the boxes lying on them. The third has no box and gets the
    // same height so that the options are evenly spaced.
    for (QRadioButton* o : {option1, option2, option3}) {
        o->setMinimumHeight(text20->sizeHint().height() + 2);
        f10->addWidget(o);
    }
    for (QLineEdit* t : {text20, text5})
        t->installEventFilter(this);
    // methodChosen receives 1 for points per kilometre, 2 for points per QSO and 3 for points
    // entered by hand, following the order of the loop.
    int method = 0;
    for (QRadioButton* o : {option1, option2, option3})
        onChosen(o, [this, m = ++method] { methodChosen(m); });
    f10->addStretch();
    g->addWidget(frame10, 0, 0);

    auto* frame11 = frame(QStringLiteral("Frame11"),
                          QStringLiteral("Factor multiplicador según el modo de transmisión"));
    auto* f11 = new QVBoxLayout(frame11);
    // The contest number is again the hidden column 0. The factor is of kind Number, which the
    // model formats as a number and aligns to the right.
    factorsModel_ =
        new WizardGridModel({{QStringLiteral("NumContest"), QStringLiteral("NumContest")},
                             {QStringLiteral("Mode"), QStringLiteral("Modo")},
                             {QStringLiteral("Factor multiplicador"), QStringLiteral("Factor multiplicador"),
                              WizardColumn::Kind::Number}},
                            this);
    factorsModel_->setAllowAdd(true);
    auto* dbgrid3 = grid(QStringLiteral("DBGrid3"), factorsModel_);
    dbgrid3->setColumnHidden(0, true);
    dbgrid3->setColumnWidth(1, 60);
    dbgrid3->installEventFilter(this);
    // The factor's heading is long, the longer in Catalan: the grid keeps
    // the room for the whole of it in the language it is shown in.
    const auto roomForHeading = [dbgrid3] {
        // Adds up both frame edges, the row heading, the mode column, the factor's full heading
        // and the scroll bar. With a frame of 1, a heading of 130 and a bar of 16 that is 2 + 18 +
        // 60 + 130 + 16 = 226 pixels.
        const int need = 2 * dbgrid3->frameWidth() + dbgrid3->verticalHeader()->width() + dbgrid3->columnWidth(1)
            + dbgrid3->horizontalHeader()->sectionSizeHint(2) + dbgrid3->verticalScrollBar()->sizeHint().width();
        dbgrid3->setMinimumWidth(need);
    };
    // A new caption set through setHeaderData sends this signal, so the width follows a change of
    // language. The call after it covers the caption the grid starts with.
    connect(factorsModel_, &QAbstractItemModel::headerDataChanged, dbgrid3, roomForHeading);
    roomForHeading();
    f11->addWidget(dbgrid3);
    g->addWidget(frame11, 0, 1);

    auto* frame12 = frame(QStringLiteral("Frame12"), QStringLiteral("Cálculo de la puntuación final"));
    auto* f12 = new QGridLayout(frame12);
    f12->addWidget(named(new QRadioButton(QStringLiteral("Cada lista puntua")), QStringLiteral("Option4")), 0, 0);
    f12->addWidget(label(QStringLiteral("Label25"), QStringLiteral("por separado")), 0, 1);
    f12->addWidget(named(new QRadioButton(QStringLiteral("Sumando todas las listas.")), QStringLiteral("Option18")), 1,
                   0, Qt::AlignTop);
    // Option18 and Option19 have the same caption, and only their examples tell them apart. Here
    // points and multipliers are each summed first: (1000 + 100) x (5 + 3) = 1100 x 8 = 8800.
    auto* example18 = label(QStringLiteral("Label26"),
                            QStringLiteral("Ejemplo:\n144 Mhz: 1.000 puntos x 5 multip. = 5.000 puntos\n"
                                           "432 Mhz:    100 puntos x 3 multip. =    300 puntos\n"
                                           "TOTAL:   1.100 puntos x 8 multip.= 8.800 puntos"));
    f12->addWidget(example18, 1, 1);
    f12->addWidget(named(new QRadioButton(QStringLiteral("Sumando todas las listas.")), QStringLiteral("Option19")), 2,
                   0, Qt::AlignTop);
    // Here each list is multiplied out first and the results are added: 1000 x 5 + 100 x 3 = 5300.
    auto* example19 = label(QStringLiteral("Label27"),
                            QStringLiteral("Ejemplo:\n144 Mhz: 1.000 puntos x 5 multip. = 5.000 puntos\n"
                                           "432 Mhz:    100 puntos x 3 multip. =    300 puntos\n"
                                           "TOTAL:                                            5.300 puntos"));
    f12->addWidget(example19, 2, 1);
    // The examples line up their figures with blanks, which works only if each character has the
    // same width.
    for (QLabel* l : {example18, example19})
        l->setFont(fixedPitch());
    f12->setColumnStretch(1, 1);
    g->addWidget(frame12, 1, 0, 1, 2);
    // The factors grid's long heading needs more room than the options beside it.
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 3);

    return withNavigation(page, 2);
}

// Kind of multiplier and how often it counts stand side by side; the multipliers earned by the
// number of QSOs in a mode fill the lower half.
QWidget* WizardWindow::buildMultipliersTab()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setContentsMargins(0, 0, 0, 0);

    auto* frame13 = frame(QStringLiteral("Frame13"), QStringLiteral("Tipo multiplicadores"));
    auto* f13 = new QVBoxLayout(frame13);
    const char* kinds[] = {"Cuadrículas locator", "Matrícula", "Los pondré manualmente", "No hay multiplicadores"};
    // One index gives both the name and the handler's number: i = 2 creates Option7 and calls
    // multiplierKindChosen(3). Reordering the captions would change the meaning of both.
    for (int i = 0; i < 4; ++i) {
        auto* o = named(new QRadioButton(QString::fromUtf8(kinds[i])), QStringLiteral("Option%1").arg(5 + i));
        onChosen(o, [this, i] { multiplierKindChosen(i + 1); });
        f13->addWidget(o);
    }
    f13->addStretch();
    g->addWidget(frame13, 0, 0);

    // These two options have the same captions as the two in Frame15. Radio buttons exclude one
    // another only within one parent, so the separate frames let each pair hold its own choice.
    auto* frame14 = frame(QStringLiteral("Frame14"), QStringLiteral("Repetición multiplicadores"));
    auto* f14 = new QVBoxLayout(frame14);
    f14->addWidget(named(new QRadioButton(QStringLiteral("Se pueden repetir en cada parte (módulo)")),
                         QStringLiteral("Option9")));
    f14->addWidget(named(new QRadioButton(QStringLiteral("Solamente cuentan una vez en todo el concurso")),
                         QStringLiteral("Option10")));
    f14->addStretch();
    g->addWidget(frame14, 0, 1);

    auto* frame15 =
        frame(QStringLiteral("Frame15"), QStringLiteral("Multiplicadores segun la forma de transmisión"));
    auto* f15 = new QGridLayout(frame15);
    f15->addWidget(named(new QRadioButton(QStringLiteral("Se pueden repetir en cada parte (módulo)")),
                         QStringLiteral("Option11")),
                   0, 0);
    f15->addWidget(named(new QRadioButton(QStringLiteral("Solamente cuentan una vez en todo el concurso")),
                         QStringLiteral("Option12")),
                   1, 0);
    // Its recordset has one row per mode with the number of QSOs that earns a multiplier; with 5
    // for CW, as in the explanation beside it, five CW contacts are needed.
    qsosPerMultiModel_ =
        new WizardGridModel({{QStringLiteral("NumContest"), QStringLiteral("NumContest")},
                             {QStringLiteral("Mode"), QStringLiteral("Modo")},
                             {QStringLiteral("QSOs per multiplicador"), QStringLiteral("QSOs para multiplicador"),
                              WizardColumn::Kind::Number}},
                            this);
    qsosPerMultiModel_->setAllowAdd(true);
    auto* dbgrid4 = grid(QStringLiteral("DBGrid4"), qsosPerMultiModel_);
    dbgrid4->setColumnHidden(0, true);
    dbgrid4->setColumnWidth(1, 80);
    dbgrid4->installEventFilter(this);
    f15->addWidget(dbgrid4, 2, 0);
    auto* explanation = label(QStringLiteral("Label28"),
                              QStringLiteral("Este tipo de multiplicador, típico en el Comarques Catalanes, se obtiene "
                                             "al realizar X QSOs en una modalidad (por ejemplo 5 QSOs en CW)"));
    explanation->setWordWrap(true);
    f15->addWidget(explanation, 2, 1, Qt::AlignTop);
    f15->setColumnStretch(0, 1);
    f15->setColumnStretch(1, 1);
    g->addWidget(frame15, 1, 0, 1, 2);
    g->setRowStretch(1, 1);

    return withNavigation(page, 3);
}

// The list of special stations is on the left and the data of the one being edited on the right.
// The edit panel starts disabled and is opened by the wizard's handlers.
QWidget* WizardWindow::buildSpecialsTab()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);

    auto* frame9 = frame(QStringLiteral("Frame9"), QString());
    auto* f9 = new QVBoxLayout(frame9);
    auto* dblist1 = named(new QListWidget, QStringLiteral("DBList1"));
    dblist1->setToolTip(QStringLiteral("Faci doble click per seleccionar una estació especial"));
    // With no special station yet it has no line to show the focus on.
    outlinedWhileFocused(dblist1);
    // The handlers receive the position in the list, so the order of the lines is what identifies
    // a station. A double click also sends itemClicked for its first click, so chooseSpecial runs
    // before editSpecial.
    connect(dblist1, &QListWidget::itemClicked, this, [this, dblist1](QListWidgetItem* it) {
        chooseSpecial(dblist1->row(it));
    });
    connect(dblist1, &QListWidget::itemDoubleClicked, this, [this, dblist1](QListWidgetItem* it) {
        editSpecial(dblist1->row(it));
    });
    f9->addWidget(dblist1);
    auto* buttons = new QHBoxLayout;
    auto* command1 = named(new QPushButton(QStringLiteral("Añadir")), QStringLiteral("Command1"));
    auto* command2 = named(new QPushButton(QStringLiteral("Borrar")), QStringLiteral("Command2"));
    // With no line chosen there is nothing to delete. The panel's own delete button leads to the
    // same deleteSpecial.
    command2->setEnabled(false);
    connect(command1, &QPushButton::clicked, this, &WizardWindow::addSpecial);
    connect(command2, &QPushButton::clicked, this, &WizardWindow::deleteSpecial);
    buttons->addWidget(command1);
    buttons->addWidget(command2);
    f9->addLayout(buttons);
    h->addWidget(frame9, 2);

    auto* frame16 = frame(QStringLiteral("Frame16"), QStringLiteral("Datos estación especial"));
    auto* f16 = new QGridLayout(frame16);
    f16->addWidget(label(QStringLiteral("Label12"), QStringLiteral("Indicativo")), 0, 0);
    auto* text6 = box(QStringLiteral("Text6"));
    text6->setMaximumWidth(130);
    text6->installEventFilter(this);
    f16->addWidget(text6, 0, 1, Qt::AlignLeft);
    f16->addWidget(named(new QCheckBox(QStringLiteral("Es un multiplicador más")), QStringLiteral("Check4")), 1, 0, 1,
                   3);
    auto* option13 = named(new QRadioButton(QStringLiteral("El QSO con esta estación vale                         puntos.")),
                           QStringLiteral("Option13"));
    // This box lies in the caption's gap and takes no grid cell, while the factor box of the
    // second option below has a cell of its own beside the text.
    auto* text7 = box(QStringLiteral("Text7"));
    text7->setAlignment(Qt::AlignRight);
    new GapPlacer(option13, text7);
    option13->setMinimumHeight(text7->sizeHint().height() + 2);
    f16->addWidget(option13, 2, 0, 1, 3);
    auto* option14 = named(
        new QRadioButton(QStringLiteral("El QSO con esta estación vale su puntuación \"normal\" multiplicada por")),
        QStringLiteral("Option14"));
    f16->addWidget(option14, 3, 0, 1, 2);
    auto* text8 = box(QStringLiteral("Text8"));
    text8->setAlignment(Qt::AlignRight);
    text8->setMaximumWidth(60);
    f16->addWidget(text8, 3, 2);
    // These use `clicked` and not onChosen: setting an option from code while a station is loaded
    // does not run the handler, only the user's click does.
    connect(option13, &QRadioButton::clicked, this, [this] { specialOptionChosen(true); });
    connect(option14, &QRadioButton::clicked, this, [this] { specialOptionChosen(false); });
    auto* command3 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Ok")),
                           QStringLiteral("Command3"));
    auto* command4 = named(new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Borrar")),
                           QStringLiteral("Command4"));
    connect(command3, &QPushButton::clicked, this, &WizardWindow::acceptSpecial);
    connect(command4, &QPushButton::clicked, this, &WizardWindow::deleteSpecial);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(command3);
    panelButtons->addWidget(command4);
    f16->addLayout(panelButtons, 4, 0, 1, 3);
    f16->setRowStretch(5, 1);
    f16->setColumnStretch(1, 1);
    // Disabling the frame already blocks its contents, but a child disabled by itself stays so
    // when the frame is enabled again. The three boxes and two buttons must therefore each be
    // enabled on their own, while the check box and the options follow the frame.
    for (QWidget* w : std::initializer_list<QWidget*>{command3, command4, frame16, text6, text7, text8})
        w->setEnabled(false);
    h->addWidget(frame16, 3);

    return withNavigation(page, 4);
}

// Two free texts: the upper is for the user's own notes, the lower is the one headed as printed on
// the summary sheet.
QWidget* WizardWindow::buildCommentsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* frame4 = frame(QStringLiteral("Frame4"), QStringLiteral("Comentarios, observaciones, anécdotas (personal)"));
    auto* f4 = new QVBoxLayout(frame4);
    auto* text10 = named(new QPlainTextEdit, QStringLiteral("Text10"));
    auto* text11 = named(new QPlainTextEdit, QStringLiteral("Text11"));
    // Tab moves on to the next control instead of entering a tab character, so the keyboard can
    // leave these boxes as it leaves the single-line ones.
    for (QPlainTextEdit* t : {text10, text11})
        t->setTabChangesFocus(true);
    // The two stretch factors share the height 2 to 1 between the notes and the printed text; the
    // heading between them keeps its own height.
    f4->addWidget(text10, 2);
    f4->addWidget(label(QStringLiteral("Label29"), QStringLiteral("Comentarios a imprimir en la hoja resumen")));
    f4->addWidget(text11, 1);
    v->addWidget(frame4, 1);
    // This is the last tab, so its row is the one whose Finish button is enabled from the start
    // and runs finish directly.
    v->addWidget(navigationRow(5));
    return page;
}

}  // namespace kx
