/*
 * Runs the label designer window: it ties the font, text, size and field controls to a DesignModel
 * that the DesignSurface draws. Presses on the surface reach the window as signals, which fill the
 * controls from the pressed element; edits in the controls go into the model's selected element,
 * followed by a refit or repaint. The tables are a separate copy: Gravar writes the model out and
 * DibuixarEtiqueta loads it again, so edits that should survive a reload need Gravar first. After
 * a change of the QSO count, PosarTabStrips, DibuixarEtiqueta and MostrarTabStrip run in that
 * order, each building on the one before.
 */
#include "labels/LabelDesigner.h"

#include "labels/DesignSurface.h"
#include "labels/LabelWindow.h"
#include "schema/Database.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace kx {

const QString LabelDesigner::Name = QStringLiteral("DesQSL");

namespace {

Database contestDb() { return Database::open(QStringLiteral("Contest.mdb")); }

LabelDesigner::ColourChooser& colourChooser()
{
    // A function-local static holds the replaceable chooser. While it is empty, chooseColour opens
    // the standard colour dialog.
    static LabelDesigner::ColourChooser chooser;
    return chooser;
}

// One decimal, with "." as separator, so that typedNumber can read the text back: 1000 twips /
// 53.19 gives 18.8.
QString millimetres(double twips) { return QString::number(std::round(twips / TwipsPerMm * 10) / 10); }

// The viewport's design size, in twips.
constexpr double ViewportWidth = 8925;
// At 15 twips per pixel this is 169 pixels. DibuixarEtiqueta shows the scroll bar for a surface
// taller than this.
constexpr double ViewportHeight = 2535;

}  // namespace

LabelDesigner::ColourChooser LabelDesigner::setColourChooser(ColourChooser chooser)
{
    // The earlier chooser is returned so that a caller can put it back afterwards.
    ColourChooser before = colourChooser();
    colourChooser() = std::move(chooser);
    return before;
}

// The controls are created before the first fill at the end, because DibuixarEtiqueta writes to
// the check boxes, rulers, scroll bar and labels.
LabelDesigner::LabelDesigner(QWidget* parent) : QWidget(parent), model_(measureLabel)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Diseño de la etiqueta"));
    showToolbar();

    auto* grid = new QGridLayout(this);
    // The style toolbar, font boxes, caption text and box size.
    auto* tools = new QHBoxLayout;
    toolbar1_ = new QToolBar(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    auto button = [this](const char* key, const char* text, const char* tip) {
        QAction* a = addKeyedButton(toolbar1_, QString::fromLatin1(key), QString::fromUtf8(text));
        a->setToolTip(QString::fromUtf8(tip));
        a->setCheckable(true);
        return a;
    };
    negreta_ = button("NEGRETA", "N", "Negrita");
    cursiva_ = button("CURSIVA", "K", "Cursiva");
    subratllat_ = button("SUBRATLLAT", "S", "Subrayado");
    QFont f = font();
    f.setBold(true);
    // Each button shows its own style. The previous flag is switched off before the next is set,
    // or the italic button would be bold as well.
    toolbar1_->widgetForAction(negreta_)->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    toolbar1_->widgetForAction(cursiva_)->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    toolbar1_->widgetForAction(subratllat_)->setFont(f);
    toolbar1_->addSeparator();
    quadre_ = button("QUADRE", "\u25A1", "Dibuja un recuadro o línea");
    picture2_ = new QFrame(toolbar1_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setFixedSize(22, 22);
    picture2_->setFrameShape(QFrame::Box);
    picture2_->setAutoFillBackground(true);
    // A QFrame has no clicked signal, so eventFilter catches the mouse release and opens the
    // colour choice.
    picture2_->installEventFilter(this);
    toolbar1_->addWidget(picture2_);
    tools->addWidget(toolbar1_);
    // `triggered` follows a user's click but not setChecked(). The buttons can therefore be set to
    // show an element's style without writing that style back.
    for (QAction* a : {negreta_, cursiva_, subratllat_})
        connect(a, &QAction::triggered, this, [this, a](bool on) { styleClicked(a, on); });
    connect(quadre_, &QAction::triggered, this, &LabelDesigner::boxModeClicked);

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    // Typed text stays out of the list; fontChosen and sizeChosen decide whether it is accepted.
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    combo1_->addItems(QFontDatabase::families());
    combo1_->setMinimumContentsLength(14);
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo2_->setEditable(true);
    combo2_->setInsertPolicy(QComboBox::NoInsert);
    for (int s : {7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 36, 48, 72})
        combo2_->addItem(QString::number(s));
    combo2_->setMinimumContentsLength(3);
    // Filling an empty combo box selects its first entry. Clearing the edit text avoids showing a
    // font or size while no element is selected.
    combo1_->setEditText(QString());
    combo2_->setEditText(QString());
    tools->addWidget(combo1_);
    tools->addWidget(combo2_);
    connect(combo1_, &QComboBox::textActivated, this, &LabelDesigner::fontChosen);
    connect(combo2_, &QComboBox::textActivated, this, &LabelDesigner::sizeChosen);
    // Enter applies a typed name or size as a choice from the list does.
    connect(combo1_->lineEdit(), &QLineEdit::returnPressed, this, [this] { fontChosen(combo1_->currentText()); });
    connect(combo2_->lineEdit(), &QLineEdit::returnPressed, this, [this] { sizeChosen(combo2_->currentText()); });

    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    command3_ = new QPushButton(QStringLiteral("+"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setEnabled(false);
    command3_->setAutoDefault(false);
    command3_->setMaximumWidth(40);
    tools->addWidget(text1_, 1);
    tools->addWidget(command3_);
    // `textChanged` also follows setText() and clear() from code, so captionTextChanged runs when
    // elementPressed or addCaption changes the text.
    connect(text1_, &QLineEdit::textChanged, this, &LabelDesigner::captionTextChanged);
    connect(command3_, &QPushButton::clicked, this, &LabelDesigner::addCaption);

    auto* label7 = new QLabel(QStringLiteral("Anchura"), this);
    label7->setObjectName(QStringLiteral("Label7"));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    auto* label8 = new QLabel(QStringLiteral("Altura"), this);
    label8->setObjectName(QStringLiteral("Label8"));
    text3_ = new QLineEdit(this);
    text3_->setObjectName(QStringLiteral("Text3"));
    for (QLineEdit* e : {text2_, text3_}) {
        e->setMaximumWidth(60);
        // Sizes can be typed once a box is pressed, or shown while one is being drawn;
        // elementPressed and surfacePressed enable these fields.
        e->setEnabled(false);
        e->installEventFilter(this);
    }
    tools->addWidget(label7);
    tools->addWidget(text2_);
    tools->addWidget(label8);
    tools->addWidget(text3_);
    grid->addLayout(tools, 0, 0, 1, 2);

    auto* label2 = new QLabel(
        QStringLiteral("<--------------------------------------------------------- Hoja DIN A4 "
                       "------------------------------------------------------------------>"),
        this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setFixedWidth(int(labelgeometry::SheetReference / TwipsPerPixel));
    label2->setAlignment(Qt::AlignCenter);
    QFont small = label2->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    label2->setFont(small);
    grid->addWidget(label2, 1, 0, 1, 2, Qt::AlignLeft);

    // Rulers and the viewport with the surface.
    picture6_ = new Ruler(true, 525, 30, this);
    picture6_->setObjectName(QStringLiteral("Picture6"));
    picture6_->setFixedHeight(240 / 15);
    auto* rulerRow = new QHBoxLayout;
    // The same 9 pixel offset as the surface has inside its viewport, so the ruler's start lines
    // up with the label's left edge.
    rulerRow->setContentsMargins(int(135 / TwipsPerPixel), 0, 0, 0);
    rulerRow->addWidget(picture6_);
    rulerRow->addStretch();
    grid->addLayout(rulerRow, 2, 1);
    picture4_ = new QWidget(this);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    picture4_->setFixedSize(285 / 15, int(ViewportHeight / TwipsPerPixel));
    picture5_ = new Ruler(false, 548, 20, picture4_);
    picture5_->setObjectName(QStringLiteral("Picture5"));
    picture5_->setGeometry(0, 0, 285 / 15, int(ViewportHeight / TwipsPerPixel));
    grid->addWidget(picture4_, 3, 0, Qt::AlignTop);
    picture3_ = new QFrame(this);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    picture3_->setFixedSize(int(ViewportWidth / TwipsPerPixel), int(ViewportHeight / TwipsPerPixel));
    // As a child of the viewport frame the surface is clipped to it, and scrolling is a matter of
    // moving the surface.
    surface_ = new DesignSurface(model_, picture3_);
    surface_->move(int(135 / TwipsPerPixel), 0);
    vscroll1_ = new QScrollBar(Qt::Vertical, picture3_);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->hide();
    grid->addWidget(picture3_, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    // The bar counts twips: a value of 300 moves the surface up by 20 pixels, and the vertical
    // ruler receives the same 300 to stay level with it.
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this](int v) {
        surface_->move(surface_->x(), int(-v / TwipsPerPixel));
        picture5_->setScroll(v);
    });
    connect(surface_, &DesignSurface::elementPressed, this, &LabelDesigner::elementPressed);
    connect(surface_, &DesignSurface::surfacePressed, this, &LabelDesigner::surfacePressed);
    connect(surface_, &DesignSurface::boxDrawn, this, &LabelDesigner::boxDrawn);
    connect(surface_, &DesignSurface::deletePressed, this, &LabelDesigner::deleteSelected);
    // While the rubber band is drawn, the size fields show its width and height in millimetres.
    connect(surface_, &DesignSurface::bandChanged, this, [this] {
        text2_->setText(millimetres(model_.rubberBand().width()));
        text3_->setText(millimetres(model_.rubberBand().height()));
    });

    // Sample list, slots, field boxes, sheet and the storing buttons.
    label5_ = new QLabel(this);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setWordWrap(true);
    grid->addWidget(label5_, 4, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    auto* fieldsBox = new QVBoxLayout;
    tabStrip1_ = new QTabBar(this);
    tabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    tabStrip1_->setExpanding(false);
    fieldsBox->addWidget(tabStrip1_);
    auto* checks = new QGridLayout;
    // Three columns: fields 1, 7, 2, 3, 4; 5, 6, 8, 9, 10; 11 to 14 (made in that order for Tab).
    static const int order[14] = {1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
    check2_.resize(14);
    for (int k = 0; k < 14; ++k) {
        // `k` is the place in the layout and `i` the field number. For k = 1 the box of field 7
        // goes to the second row of the first column, yet it is kept in check2_[6], where the
        // other methods look it up by number.
        const int i = order[k];
        auto* c = new QCheckBox(labelFields()[i - 1].es, this);
        setArrayMember(c, QStringLiteral("Check2"), i);
        c->installEventFilter(this);
        checks->addWidget(c, k < 5 ? k : k < 10 ? k - 5 : k - 10, k < 5 ? 0 : k < 10 ? 1 : 2);
        // `clicked` is not emitted by setChecked(), so MostrarTabStrip can tick the boxes without
        // adding or removing fields.
        connect(c, &QCheckBox::clicked, this, [this, i](bool on) { fieldClicked(i, on); });
        check2_[i - 1] = c;
    }
    fieldsBox->addLayout(checks);
    bottom->addLayout(fieldsBox, 1);
    auto* side = new QGridLayout;
    auto* label4 = new QLabel(QStringLiteral("QSOs/etiqueta"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    text4_ = new QLineEdit(this);
    text4_->setObjectName(QStringLiteral("Text4"));
    text4_->setMaximumWidth(50);
    text4_->installEventFilter(this);
    side->addWidget(label4, 0, 0);
    side->addWidget(text4_, 0, 1);
    label6_ = new QLabel(this);
    label6_->setObjectName(QStringLiteral("Label6"));
    side->addWidget(label6_, 1, 0, 1, 2);
    auto* command2 = new QPushButton(QStringLiteral("Tamaño etiqueta"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    command4_ = new QPushButton(QStringLiteral("Reestablecer diseño original"), this);
    command4_->setObjectName(QStringLiteral("Command4"));
    command4_->installEventFilter(this);
    auto* command1 = new QPushButton(QStringLiteral("Ok"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    side->addWidget(command2, 2, 0, 1, 2);
    side->addWidget(command4_, 3, 0, 1, 2);
    side->addWidget(command1, 4, 0, 1, 2);
    auto* command5 = new QPushButton(QStringLiteral("Command5"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    side->addWidget(command5, 5, 0, 1, 2);
    for (QPushButton* b : {command1, command2, command4_, command5})
        b->setAutoDefault(false);
    bottom->addLayout(side);
    grid->addLayout(bottom, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    // Bound to clicks, not to changes of the current tab: PosarTabStrips removes and adds tabs,
    // and that must not store the design or switch the slot.
    connect(tabStrip1_, &QTabBar::tabBarClicked, this, &LabelDesigner::tabChosen);
    connect(command1, &QPushButton::clicked, this, &LabelDesigner::ok);
    connect(command2, &QPushButton::clicked, this, &LabelDesigner::sheetSize);
    connect(command4_, &QPushButton::clicked, this, &LabelDesigner::restore);
    // Ends the whole program at once: nothing is stored, no window's closing steps run.
    connect(command5, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });

    sizeOrMaximise(this, QSize(800, 503));
    // Esc leaves as the frame's close does.
    onEscape(this, [this] { MainWindow::closeChild(this); });
    applyWindowTexts(this);
    model_.numQsoActual = 1;
    // Must come before the three calls below, since PosarTabStrips and DibuixarEtiqueta take the
    // number of QSOs from this text.
    text4_->setText(QString::number(labeldesign::readSheet(contestDb()).numQsos));
    // The text qsosPerLabel goes back to when it refuses an entry.
    lastNumQsos_ = text4_->text();
    PosarTabStrips();
    DibuixarEtiqueta();
    MostrarTabStrip();
    // Opened by Enter as by a click, the window takes the keys that follow.
    text1_->setFocus(Qt::OtherFocusReason);
}

void LabelDesigner::showToolbar()
{
    // In the "Consulta" view mode the main toolbar is left as it is. closeEvent runs this again
    // when the window goes.
    if (state().ModeVista != QLatin1String("Consulta"))
        if (MainWindow* m = MainWindow::instance())
            m->mainToolBar()->setVisible(true);
}

QString LabelDesigner::sampleText(int i) const
{
    const QString camp = labelFields()[i - 1].camp;
    // sampleNames_ and sample_ run in parallel, names in upper case. Without a sample row, or
    // without such a column, the index is -1 and the text is empty. `i` counts from 1.
    const int k = int(sampleNames_.indexOf(camp.toUpper()));
    return k < 0 ? QString() : labelValue(camp, sample_[k]);
}

void LabelDesigner::DibuixarEtiqueta()
{
    // While this is set, fieldClicked returns at once.
    redibuixant_ = true;
    const bool ca = state().Idioma == 1;
    // The selection is an index into lists that are about to be reloaded, so it is dropped first.
    model_.retolSeleccionat = 0;
    model_.campSeleccionat = 0;
    const Database db = contestDb();

    // The sample QSO: the first of the label window's list.
    auto* etis = qobject_cast<LabelWindow*>(MainWindow::instance() ? MainWindow::instance()->openWindow(LabelWindow::Name)
                                                                   : nullptr);
    // Without an open label window the first stored list supplies the sample.
    const int list = etis ? etis->sampleList()
                          : db.scalar(QStringLiteral("SELECT [ID LLISTA] FROM [Llistes] ORDER BY rowid LIMIT 1")).toInt();
    const QList<QSqlRecord> rows =
        db.select(QStringLiteral("SELECT * FROM [DADES ETIQUETA] WHERE [ID LLISTA] = ? LIMIT 1"), {list});
    sample_.clear();
    sampleNames_.clear();
    if (!rows.isEmpty())
        for (int k = 0; k < rows.first().count(); ++k) {
            sampleNames_ << rows.first().fieldName(k).toUpper();
            sample_ << rows.first().value(k);
        }
    for (int i = 1; i <= 14; ++i) {
        QString s = sampleText(i);
        // Texts above 30 characters are cut to 27 plus three dots, 30 in all, to keep the check
        // boxes narrow.
        if (s.size() > 30)
            s = s.left(27) + QStringLiteral("...");
        const LabelField& f = labelFields()[i - 1];
        check2_[i - 1]->setText((ca ? f.ca : f.es) + QStringLiteral("  (") + s + QLatin1Char(')'));
    }

    const LabelSheet sheet = labeldesign::readSheet(db);
    // surfaceSize divides by both lengths, so a sheet without a positive width and height gets a
    // fixed square instead.
    surface_->setTwipSize(sheet.amplada > 0 && sheet.altura > 0 ? labelgeometry::surfaceSize(sheet.amplada, sheet.altura)
                                                                : QSizeF(1000, 1000));
    picture6_->setFixedWidth(surface_->width());
    picture6_->update();
    // A label 70 mm wide and 50 mm high is 2759.8 twips high on the surface, more than the 2535
    // visible, so the bar appears with a maximum of 1380, half the height.
    if (surface_->twipSize().height() > ViewportHeight) {
        vscroll1_->setGeometry(surface_->x() + surface_->width() + int(50 / TwipsPerPixel), 0, 16, picture3_->height());
        vscroll1_->setMaximum(int(std::lround(surface_->twipSize().height() / 2)));
        vscroll1_->show();
    } else {
        // Going back to 0 also returns a scrolled surface and its ruler to the top, through
        // valueChanged.
        vscroll1_->setValue(0);
        vscroll1_->hide();
    }

    const int numQsos = int(typedNumber(text4_->text()));
    // Drawing also deletes: rows of slots above the typed number leave the table before the load,
    // so the model does not receive them. A number below 1 deletes nothing.
    labeldesign::pruneSlots(db, numQsos);
    model_.load(labeldesign::readElements(db));
    // save() stores no text for a field, so the sample value is filled in after each load, here at
    // full length. It must be there before showWholeDesign, since a field is sized by its text.
    for (LabelElement& e : model_.fields) {
        const int k = int(sampleNames_.indexOf(e.field.toUpper()));
        e.text = k < 0 ? QString() : labelValue(e.field, sample_[k]);
    }
    // A selected box keeps its selection across the reload unless its index no longer exists.
    if (model_.quadreSeleccionat > model_.boxes.size())
        model_.quadreSeleccionat = 0;
    model_.hideFrame();

    const QString title = etis ? etis->sampleListTitle() : QString();
    label5_->setText((ca ? QStringLiteral("Dades del QSO (les dades que apareixen corresponen al primer QSO de la llista : ")
                         : QStringLiteral("Datos del QSO (los datos que aparecen corresponden al primer QSO de la lista : "))
                     + title + QLatin1Char(')'));
    const QString w = QString::number(sheet.amplada), h = QString::number(sheet.altura);
    const QString nx = QString::number(sheet.costat), ny = QString::number(sheet.sobre);
    const QString m = QString::number(sheet.marge);
    // The five-argument arg() replaces the markers in one pass, so inserted text is not searched
    // for markers again.
    label6_->setText(ca ? QStringLiteral("Etiquetes de %1 mm. d'ample x %2 mm. d'alt.\rFull amb %3 etiquetes de costat x %4 "
                                         "etiquetes d'alt.\rFull DIN-A4 amb un marge superior de %5 mm.")
                              .arg(w, h, nx, ny, m)
                        : QStringLiteral("Etiquetas de %1 mm. de ancho x %2 mm. del alto.\rHoja con %3 etiquetas de lado x "
                                         "%4 etiquetas de alto.\rHoja DIN-A4 con un margen superior de %5 mm.")
                              .arg(w, h, nx, ny, m));
    // QLabel breaks plain text at a line feed, so the carriage returns are turned into line feeds.
    label6_->setText(label6_->text().replace(QLatin1Char('\r'), QLatin1Char('\n')));
    redibuixant_ = false;
    // Nothing is selected after a reload, so the font controls have no element to act on.
    ActivarLletra(false);
    surface_->showWholeDesign();
    // showWholeDesign may have widened the surface for elements beyond the label, so the ruler
    // takes its width again.
    picture6_->setFixedWidth(surface_->width());
}

void LabelDesigner::PosarTabStrips()
{
    // An empty text or a number below 1 leaves the strip without tabs.
    const int n = int(typedNumber(text4_->text()));
    while (tabStrip1_->count() > 0)
        tabStrip1_->removeTab(0);
    for (int i = 1; i <= n; ++i)
        tabStrip1_->addTab(QString::number(i) + QStringLiteral("º QSO"));
    // The current slot may lie beyond the new number of tabs; then the tab bar's own choice
    // stands.
    if (model_.numQsoActual - 1 < tabStrip1_->count())
        tabStrip1_->setCurrentIndex(model_.numQsoActual - 1);
}

void LabelDesigner::MostrarTabStrip()
{
    // Guards the ticking below in the same way as the reload does. The model must already be
    // loaded and its current slot set, because the ticks come from hasField.
    redibuixant_ = true;
    for (int i = 1; i <= 14; ++i)
        check2_[i - 1]->setChecked(model_.hasField(labelFields()[i - 1].camp));
    redibuixant_ = false;
}

void LabelDesigner::Gravar()
{
    // Captions are stored with the current slot, whichever slot was current when they were added.
    // The value of numQsoActual at this moment therefore decides whether pruneSlots later keeps
    // them.
    labeldesign::save(contestDb(), model_.captions, model_.fields, model_.boxes, model_.numQsoActual);
}

void LabelDesigner::ActivarLletra(bool on)
{
    // Covers the style buttons and font boxes; the box drawing button and the colour frame are
    // left alone.
    for (QAction* a : {negreta_, cursiva_, subratllat_})
        a->setEnabled(on);
    combo1_->setEnabled(on);
    combo2_->setEnabled(on);
}

void LabelDesigner::refresh()
{
    // A changed text element has a new size, so the selection frame is refitted before the surface
    // is asked to show elements beyond the label.
    model_.fitFrame();
    surface_->showWholeDesign();
}

void LabelDesigner::fieldClicked(int i, bool ticked)
{
    if (redibuixant_)
        return;
    for (QAction* a : {negreta_, cursiva_, subratllat_})
        a->setChecked(false);
    combo1_->setEditText(QString());
    combo2_->setEditText(QString());
    toolbar1_->setEnabled(false);
    const QString camp = labelFields()[i - 1].camp;
    // The change is made in the model; the table follows at the next Gravar.
    if (ticked) {
        model_.addField(camp, sampleText(i));
    } else {
        model_.removeField(camp);
        ActivarLletra(false);
    }
    surface_->update();
}

void LabelDesigner::captionTextChanged()
{
    const QString t = text1_->text();
    // The text box has two uses. With the frame visible it edits the selected caption as one
    // types, and "+" stays off; without a frame it holds the text of a new caption, and "+" is
    // enabled. Emptying it leaves a selected caption with its last text: erasing "QSL" letter by
    // letter leaves "Q".
    if (!t.isEmpty() && model_.frameVisible()) {
        if (model_.retolSeleccionat > 0 && model_.retolSeleccionat <= model_.captions.size()) {
            LabelElement& c = model_.captions[model_.retolSeleccionat - 1];
            c.text = t;
            model_.fitFrame();
            surface_->update();
        }
        command3_->setEnabled(false);
    } else if (!t.isEmpty()) {
        command3_->setEnabled(true);
    } else {
        command3_->setEnabled(false);
    }
}

void LabelDesigner::addCaption()
{
    if (text1_->text().isEmpty())
        return;
    model_.addCaption(text1_->text());
    // Clearing runs captionTextChanged with an empty text, which switches "+" off again.
    text1_->clear();
    toolbar1_->setEnabled(true);
    surface_->update();
}

void LabelDesigner::fontChosen(const QString& name)
{
    if (name.isEmpty())
        return;
    LabelElement* e = model_.selectedText();
    // The design's usual fonts print through their Liberation twins.
    bool known = name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0;
    // The loop adds to the names accepted above, so those three pass even where the system lists
    // no such family.
    for (const QString& family : QFontDatabase::families())
        known = known || family.compare(name, Qt::CaseInsensitive) == 0;
    if (!known) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("La fuente %1 no está disponible").arg(name),
            QStringLiteral("La font %1 no està disponible").arg(name), QStringLiteral("Fuente no disponible"),
            QStringLiteral("Font no disponible"));
        // A refused name gives way to the selected element's font, or to an empty box when nothing
        // is selected.
        combo1_->setEditText(e ? e->font.name : QString());
        return;
    }
    if (e)
        e->font.name = name;
    refresh();
}

void LabelDesigner::sizeChosen(const QString& text)
{
    if (text.isEmpty())
        return;
    LabelElement* e = model_.selectedText();
    bool numeric = false;
    // The whole text has to be a number: "12pt" is turned down here, although typedNumber would
    // read 12 from it.
    text.trimmed().toDouble(&numeric);
    if (!numeric) {
        combo2_->setEditText(e ? QString::number(e->font.size) : QString());
        return;
    }
    if (e)
        e->font.size = typedNumber(text);
    refresh();
}

void LabelDesigner::styleClicked(QAction* action, bool on)
{
    // Without a selected caption or field the click changes no element.
    if (LabelElement* e = model_.selectedText()) {
        if (action == negreta_)
            e->font.bold = on;
        else if (action == cursiva_)
            e->font.italic = on;
        else
            e->font.underline = on;
    }
    refresh();
}

void LabelDesigner::boxModeClicked(bool on)
{
    ActivarLletra(false);
    // Selecting and drawing exclude each other, so the frame goes when the mode is switched either
    // way.
    model_.hideFrame();
    model_.boxMode = on;
    surface_->update();
}

void LabelDesigner::elementPressed(int kind, int index, int button)
{
    // In box mode a press starts a new box, even over an existing element, so the controls must
    // not switch to that element.
    if (model_.boxMode)
        return;
    if (kind == 3) {
        if (button != DesignModel::Left)
            return;
        // `index` counts from 1, as the model's selection numbers do.
        const LabelElement& b = model_.boxes[index - 1];
        text2_->setText(millimetres(b.width));
        text3_->setText(millimetres(b.height));
        text2_->setEnabled(true);
        text3_->setEnabled(true);
        return;
    }
    const LabelElement& e = kind == 1 ? model_.captions[index - 1] : model_.fields[index - 1];
    if (kind == 1) {
        text1_->setEnabled(true);
        // This runs captionTextChanged, which at most writes the caption's own text back to it.
        text1_->setText(e.text);
    } else {
        // The text of a field is a sample value from the database, not something to type over.
        text1_->setEnabled(false);
    }
    ActivarLletra(true);
    // setChecked() emits no `triggered`, so styleClicked does not run here.
    negreta_->setChecked(e.font.bold);
    cursiva_->setChecked(e.font.italic);
    subratllat_->setChecked(e.font.underline);
    combo1_->setEditText(e.font.name);
    combo2_->setEditText(QString::number(e.font.size));
    QPalette p = picture2_->palette();
    p.setColor(QPalette::Window, labelColour(e.font.colour));
    picture2_->setPalette(p);
}

void LabelDesigner::surfacePressed()
{
    for (QAction* a : {negreta_, cursiva_, subratllat_})
        a->setChecked(false);
    combo1_->setEditText(QString());
    combo2_->setEditText(QString());
    ActivarLletra(false);
    text2_->clear();
    text3_->clear();
    // In box mode the press begins a rubber band, whose size bandChanged shows in these fields;
    // otherwise no box is left for them to describe.
    text2_->setEnabled(model_.boxMode);
    text3_->setEnabled(model_.boxMode);
    // In normal mode a press on the empty surface makes the text box ready for a new caption.
    if (!model_.boxMode) {
        text1_->clear();
        text1_->setEnabled(true);
        command3_->setEnabled(false);
    }
}

void LabelDesigner::boxDrawn()
{
    // This does not run boxModeClicked, which follows a user's click alone.
    quadre_->setChecked(false);
    text2_->clear();
    text3_->clear();
    text2_->setEnabled(false);
    text3_->setEnabled(false);
}

void LabelDesigner::deleteSelected()
{
    // Noted before the model deletes, because the steps after it depend on what was selected.
    const bool text = model_.retolSeleccionat > 0 || model_.campSeleccionat > 0;
    const bool box = model_.quadreSeleccionat > 0;
    if (!text && !box)
        return;
    model_.deleteSelected();
    text1_->clear();
    if (text)
        ActivarLletra(false);
    if (box) {
        text2_->clear();
        text3_->clear();
        text2_->setEnabled(false);
        text3_->setEnabled(false);
    }
    surface_->update();
}

void LabelDesigner::chooseColour()
{
    // A chooser set through setColourChooser takes the place of the dialog.
    const QColor c = colourChooser() ? colourChooser()(this) : QColorDialog::getColor(Qt::black, this);
    if (!c.isValid())
        return;  // cancelled: nothing changes
    QPalette p = picture2_->palette();
    p.setColor(QPalette::Window, c);
    picture2_->setPalette(p);
    // Each index is checked against its list before use. With neither a caption nor a field
    // selected, only the colour frame changes.
    if (model_.retolSeleccionat > 0 && model_.retolSeleccionat <= model_.captions.size())
        model_.captions[model_.retolSeleccionat - 1].font.colour = labelColourCode(c);
    if (model_.campSeleccionat > 0 && model_.campSeleccionat <= model_.fields.size())
        model_.fields[model_.campSeleccionat - 1].font.colour = labelColourCode(c);
    surface_->update();
}

bool LabelDesigner::applyBoxSize(QLineEdit* box)
{
    // The result tells the caller whether the text was a number, and so whether the focus may move
    // on. Other text beeps but is still applied as far as typedNumber reads it: "5x" counts as 5.
    bool numeric = false;
    box->text().trimmed().toDouble(&numeric);
    if (!numeric)
        beep();
    double v = typedNumber(box->text());
    // A width is at least 1 mm, while a height may be 0, which leaves a horizontal line. "abc"
    // reads as 0 and so becomes a width of 1.
    if (box == text2_ && v < 1) {
        box->setText(QStringLiteral("1"));
        v = 1;
    } else if (box == text3_ && v < 0) {
        box->setText(QStringLiteral("0"));
        v = 0;
    }
    if (model_.quadreSeleccionat > 0 && model_.quadreSeleccionat <= model_.boxes.size()) {
        // The field holds millimetres and the model twips: 10 becomes 531.9.
        LabelElement& b = model_.boxes[model_.quadreSeleccionat - 1];
        (box == text2_ ? b.width : b.height) = v * TwipsPerMm;
        refresh();
    }
    return numeric;
}

void LabelDesigner::qsosPerLabel()
{
    // A number below 1 would leave no slot and wipe the design: refused.
    if (typedNumber(text4_->text()) < 1) {
        refuse(this, QStringLiteral("El número de QSOs por etiqueta debe ser 1 o más."),
               QStringLiteral("El nombre de QSOs per etiqueta ha de ser 1 o més."));
        // The last accepted number returns, so the tabs and the text keep agreeing.
        text4_->setText(lastNumQsos_);
        return;
    }
    lastNumQsos_ = text4_->text();
    // Set before Gravar so that captions are stored with slot 1. Under a higher slot, a smaller
    // number of QSOs would make pruneSlots delete them.
    model_.numQsoActual = 1;
    // Must come before DibuixarEtiqueta, which replaces the model by what the table holds. Going
    // from 3 QSOs to 2, the fields of slot 3 are written here and pruned there. The number itself
    // is stored later, by ok().
    Gravar();
    PosarTabStrips();
    DibuixarEtiqueta();
    MostrarTabStrip();
}

void LabelDesigner::tabChosen(int index)
{
    // A click beside the tabs reports index -1.
    if (index < 0)
        return;
    // Stored while numQsoActual still names the slot being left.
    Gravar();
    model_.numQsoActual = index + 1;
    MostrarTabStrip();
}

void LabelDesigner::ok()
{
    const int n = int(typedNumber(text4_->text()));
    const Database db = contestDb();
    // An unusable number leaves the stored one as it was.
    if (n >= 1)
        labeldesign::writeNumQsos(db, n);
    Gravar();
    // Follows Gravar, which writes the fields of every slot in the model. With no tabs the count
    // is 0 and nothing is removed.
    labeldesign::pruneSlots(db, tabStrip1_->count());
    MainWindow::closeChild(this);
}

void LabelDesigner::sheetSize()
{
    // Stored first so that a later reload from the tables still finds the current edits.
    Gravar();
    showNamedWindow(QStringLiteral("MidaEtis"));
}

void LabelDesigner::restore()
{
    if (!ask(this, QStringLiteral("¿Desea eliminar su diseño personal y reemplazarlo por el predefinido?"),
             QStringLiteral("Vol eliminar el seu disseny personal y reemplaçar-lo pel predefinit?"),
             QStringLiteral("Reemplazar diseño etiqueta"), QStringLiteral("Reemplaçar disseny etiqueta"), MsgAnswer::No))
        return;
    const Database db = contestDb();
    // Gravar must not run between this and the reload: it would write the old design over the
    // restored rows.
    labeldesign::restoreFactory(db);
    // Refreshed before the calls below, which read the number of QSOs from this text.
    text4_->setText(QString::number(labeldesign::readSheet(db).numQsos));
    lastNumQsos_ = text4_->text();
    model_.numQsoActual = 1;
    PosarTabStrips();
    DibuixarEtiqueta();
    MostrarTabStrip();
}

bool LabelDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture2_ && event->type() == QEvent::MouseButtonRelease) {
        chooseColour();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Delete removes the selected element from the check boxes and the restore button too, as
        // it does on the surface, because the focus may rest there while an element is selected.
        if (k->key() == Qt::Key_Delete && (watched == command4_ || check2_.contains(watched))) {
            deleteSelected();
            return true;
        }
        if (enter && watched == text4_) {
            qsosPerLabel();
            return true;
        }
        if (enter && watched == text2_) {
            // A valid entry moves the focus between width and height. The focus-out that follows
            // applies the same value once more, which changes nothing.
            if (applyBoxSize(text2_))
                text3_->setFocus();
            return true;
        }
        if (enter && watched == text3_) {
            if (applyBoxSize(text3_))
                text2_->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && (watched == text2_ || watched == text3_))
        selectAllOnceFocused(static_cast<QLineEdit*>(watched), static_cast<QFocusEvent*>(event)->reason());
    // Leaving a field applies it like Enter does. Switching to another window or opening a popup
    // is not leaving: applying then could bring up the refusal message while the user is
    // elsewhere.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == text4_ && text4_->isEnabled())
            qsosPerLabel();
        else if ((watched == text2_ || watched == text3_) && static_cast<QLineEdit*>(watched)->isEnabled()) {
            if (!applyBoxSize(static_cast<QLineEdit*>(watched)))
                QTimer::singleShot(0, static_cast<QLineEdit*>(watched), [w = static_cast<QLineEdit*>(watched)] {
                    w->setFocus();
                });
        }
    }
    // Focus events are passed on, since the line edits need them for their own cursor and
    // selection.
    return QWidget::eventFilter(watched, event);
}

void LabelDesigner::closeEvent(QCloseEvent* event)
{
    // Closing stores nothing here; ok() writes the design before it closes the window.
    showToolbar();
    QWidget::closeEvent(event);
}

}  // namespace kx
