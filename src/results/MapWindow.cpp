/*
 * Shows a map of worked squares, with grids, digits and marks drawn over a picture, and answers
 * the map toolbar. base_ holds the picture as loaded and image_ the copy that is drawn on, shown,
 * zoomed and printed. A layer cannot be lifted off image_, so turning one off goes back to base_
 * and draws the others again. Which layers are on is read from the main window's toolbar buttons,
 * not from members. For the dossier the constructor does all the work: it draws the map once and
 * saves it as a JPG, without taking over the toolbars.
 */
#include "results/MapWindow.h"

#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "printing/MmPrinter.h"
#include "results/MapDrawing.h"
#include "results/Selection.h"
#include "schema/ProgramFolder.h"
#include "shell/InputFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kx {

const QString MapWindow::Name = QStringLiteral("VerMapa");
const QString MapWindow::PictureFile = QStringLiteral("KXMapa.JPG");

namespace mapstate {
// Kept outside the window and read by reloadImage(), so it must be set before each reload that
// changes map.
QString& FitxerMapa()
{
    static QString file;
    return file;
}
// Follows the ZOOMG button on each click, but stays true after a zoom is done, because the canvas
// lifts the button without a click. The grid and digit keys read it to know that the picture may
// be enlarged and must be reloaded first.
bool& ZoomMapa()
{
    static bool zoom = false;
    return zoom;
}
}  // namespace mapstate

namespace {

const QString kEurope = QStringLiteral("EUROPA.gif");
const QString kSpain = QStringLiteral("SPAIN.GIF");

QToolBar* mapToolBar()
{
    MainWindow* m = MainWindow::instance();
    return m ? m->mapToolBar() : nullptr;
}

// Null without a main window; the callers test for it, so the map can be drawn with no toolbar at
// all.
QAction* mapButton(const char* key)
{
    QToolBar* bar = mapToolBar();
    return bar ? MainWindow::button(bar, QString::fromLatin1(key)) : nullptr;
}

// The map toolbar's zoom key toggles; of the two maps one is pressed,
// which the handler keeps so.
void setUpMapToolBar()
{
    for (const char* key : {"GRIDGRAN", "GRIDPETIT", "LLETRA", "ZOOMG", "EUROPA", "SPAIN"})
        if (QAction* a = mapButton(key))
            a->setCheckable(true);
}

}  // namespace

// `Picture2`: the picture, and the zoom selection dragged on it.
class MapCanvas : public QWidget {
public:
    explicit MapCanvas(MapWindow& map, QWidget* parent) : QWidget(parent), map_(map)
    {
        setObjectName(QStringLiteral("Picture2"));
        shape1_ = new QRubberBand(QRubberBand::Rectangle, this);
        shape1_->setObjectName(QStringLiteral("Shape1"));
        shape1_->hide();
    }
    QRubberBand* shape() const { return shape1_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The canvas is as large as the image and paints it at the origin, so mouse positions are
        // image pixels.
        p.drawImage(0, 0, map_.image_);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!zooming())
            return;
        shape1_->setGeometry(QRect(e->position().toPoint(), QSize(0, 0)));
        shape1_->show();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A hidden rubber band means that no selection was started on the canvas.
        if (!zooming() || !(e->buttons() & Qt::LeftButton) || !shape1_->isVisible())
            return;
        // The selection grows only to the right and downwards.
        QRect r = shape1_->geometry();
        const QPoint at = e->position().toPoint();
        // Each axis is handled by itself. From a start at (100, 80), moving to (160, 70) makes the
        // width 60 and leaves the height as it was.
        if (at.y() - r.top() > 0)
            r.setHeight(at.y() - r.top());
        if (at.x() - r.left() > 0)
            r.setWidth(at.x() - r.left());
        shape1_->setGeometry(r);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !zooming() || !shape1_->isVisible())
            return;
        const QRect selection = shape1_->geometry();
        // The zoom key serves for one selection and is lifted here. That runs no click(), so
        // ZoomMapa() stays true.
        if (QAction* zoom = mapButton("ZOOMG")) {
            const QSignalBlocker quiet(zoom);
            zoom->setChecked(false);
        }
        unsetCursor();
        shape1_->hide();
        map_.zoomInto(selection);
    }

private:
    bool zooming() const
    {
        const QAction* zoom = mapButton("ZOOMG");
        return zoom && zoom->isChecked();
    }
    MapWindow& map_;
    QRubberBand* shape1_ = nullptr;
};

MapWindow::MapWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Mapa de cuadrículas"));
    // Decided once, at opening: a later change of ModeVista does not alter which toolbars this
    // window handles or whether it saves the picture.
    dossier_ = state().ModeVista == selection::ModeDossier;
    build();
    // Comes before the press() calls, since a button must be checkable to hold a pressed state.
    setUpMapToolBar();
    // Every load starts on the Europe map with both grids and no digits.
    press("GRIDGRAN", true);
    press("GRIDPETIT", true);
    press("LLETRA", false);
    press("EUROPA", true);
    press("SPAIN", false);
    enableGridKeys(true);
    MenuMapa();
    mapstate::FitxerMapa() = kEurope;
    reloadImage();
    if (!dossier_) {
        if (MainWindow* m = MainWindow::instance()) {
            m->mainToolBar()->hide();
            m->logToolBar()->hide();
            m->mapToolBar()->show();
            for (QAction* a : m->mapToolBar()->actions()) {
                const QString key = a->objectName();
                // An action without an object name, such as a separator, has no key to act on.
                if (!key.isEmpty())
                    toolbarLinks_ << connect(a, &QAction::triggered, this, [this, key] {
                        // Errors are caught here because an exception must not travel out of a
                        // slot into Qt's event loop.
                        try {
                            click(key);
                        } catch (const DbError& e) {
                            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
                        }
                    });
            }
            if (auto* log = qobject_cast<LogWindow*>(m->openWindow(LogWindow::Name)); log && log->label(1))
                label1_->setText(log->label(1)->text());
        }
        setUpScrollBars();
    }
    applyWindowTexts(this);
    // The grids come first and the marks last, so that no grid line crosses a mark. For the
    // dossier the last call also saves the file.
    GridsGrans();
    GridsPetits();
    MarcarGrids();
}

MapWindow::~MapWindow()
{
    // Covers a window destroyed without a close event; after closeEvent() the list is already
    // empty.
    for (const QMetaObject::Connection& c : toolbarLinks_)
        disconnect(c);
}

void MapWindow::build()
{
    resize(790, 470);
    auto* top = new QGridLayout(this);
    top->setContentsMargins(3, 3, 3, 3);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);
    top->addWidget(label1_, 0, 0, 1, 2);
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setMinimumSize(200, 150);
    top->addWidget(picture1_, 1, 0);
    picture2_ = new MapCanvas(*this, picture1_);
    vScroll1_ = new QScrollBar(Qt::Vertical, this);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    top->addWidget(vScroll1_, 1, 1);
    hScroll1_ = new QScrollBar(Qt::Horizontal, this);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    // Scrolled by the mouse: the keys typed at the map do nothing.
    for (QScrollBar* bar : {vScroll1_, hScroll1_})
        bar->setFocusPolicy(Qt::NoFocus);
    top->addWidget(hScroll1_, 2, 0);
    top->setRowStretch(1, 1);
    top->setColumnStretch(0, 1);
    // Scrolling shifts the canvas inside picture1_, which clips it: a value of 120 puts its left
    // edge at -120.
    connect(hScroll1_, &QScrollBar::valueChanged, this, [this](int v) { picture2_->move(-v, picture2_->y()); });
    connect(vScroll1_, &QScrollBar::valueChanged, this, [this](int v) { picture2_->move(picture2_->x(), -v); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works with the focus on the map or a child of it, and not from other windows.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { MainWindow::closeChild(this); });
}

void MapWindow::setUpScrollBars()
{
    // The range is the part of the image that does not fit, or 0 when all of it does. An image 900
    // high in a view of 400 gives a range of 0 to 500 and a page step of 50.
    const int tall = image_.height() - picture1_->height();
    vScroll1_->setRange(0, std::max(0, tall));
    vScroll1_->setPageStep(std::max(1, int(std::lround(std::max(0, tall) / 10.0))));
    hScroll1_->setRange(0, std::max(0, image_.width() - picture1_->width()));
}

void MapWindow::showImage()
{
    picture2_->resize(image_.size());
    picture2_->update();
}

// Without a toolbar every key counts as off, unlike europe(), which then answers true.
bool MapWindow::on(const char* key) const
{
    const QAction* a = mapButton(key);
    return a && a->isChecked();
}

void MapWindow::press(const char* key, bool on) const
{
    if (QAction* a = mapButton(key)) {
        // Signals are held back so that setting a button from code does not look like a change
        // made by the user.
        const QSignalBlocker quiet(a);
        a->setChecked(on);
    }
}

void MapWindow::enableGridKeys(bool enabled) const
{
    for (const char* key : {"GRIDGRAN", "GRIDPETIT", "LLETRA"})
        if (QAction* a = mapButton(key))
            a->setEnabled(enabled);
}

void MapWindow::MenuMapa() const
{
    MainWindow* m = MainWindow::instance();
    if (!m)
        return;
    // The menu items only mirror the toolbar: their ticks are copied from the buttons, with
    // signals blocked.
    const struct {
        const char* item;
        const char* key;
    } marks[] = {{"M_GridsGrans", "GRIDGRAN"}, {"M_GridsPetits", "GRIDPETIT"}, {"M_LletresGrid", "LLETRA"}};
    for (const auto& mark : marks)
        if (QAction* item = m->menuItem(QString::fromLatin1(mark.item))) {
            const QSignalBlocker quiet(item);
            item->setChecked(on(mark.key));
        }
}

bool MapWindow::europe() const
{
    // Without a toolbar (no main window) the map is the Europe map.
    const QAction* a = mapButton("EUROPA");
    return !a || a->isChecked();
}

void MapWindow::reloadImage()
{
    const QString file = ProgramFolder::file(mapstate::FitxerMapa());
    // With the file missing or unreadable, both the old picture and whatever is drawn on it stay
    // as they are.
    if (!QFile::exists(file))
        return;
    const QImage loaded = readInputImage(file);
    if (loaded.isNull())
        return;
    // A GIF usually loads as a palette image, which QPainter cannot draw on, so it is converted to
    // RGB first.
    base_ = loaded.convertToFormat(QImage::Format_RGB32);
    image_ = base_;
    showImage();
}

void MapWindow::clearCanvas()
{
    // QImage shares its pixels until one copy is written to, so drawing on image_ afterwards
    // leaves base_ untouched.
    image_ = base_;
    showImage();
}

void MapWindow::GridsGrans()
{
    mapdrawing::GridsGrans(image_);
    showImage();
}

void MapWindow::GridsPetits()
{
    // Without a toolbar on() is false, although the constructor has just drawn the field grid; the
    // second test still leaves its lines out.
    mapdrawing::GridsPetits(image_, on("GRIDGRAN") || !mapToolBar());
    showImage();
}

void MapWindow::LletresPetites()
{
    mapdrawing::LletresPetites(image_);
    showImage();
}

void MapWindow::GridsPetitsEsp()
{
    mapdrawing::GridsPetitsEspLines(image_);
    // Marks go between lines and labels, because the yellow centres would cover labels drawn
    // earlier. The SPAIN and EUROPA buttons must already be set, as they decide the scale
    // MarcarGrids() uses.
    MarcarGrids();
    mapdrawing::GridsPetitsEspLabels(image_);
    showImage();
}

void MapWindow::MarcarGrids()
{
    const ProgramState& s = state();
    // The dossier has no keys to turn the digits on, so they are always drawn, under the marks.
    if (dossier_)
        mapdrawing::LletresPetites(image_);
    const QStringList squares =
        mapdrawing::workedSquares(Database::open(QStringLiteral("Contest.mdb")), s.ModeVista, selectionShown());
    const bool onEurope = europe();
    // The own square is drawn before the worked ones, so its fill does not hide a red cross on the
    // same square. It is marked on the Europe map only.
    if (!s.GridPropi.isEmpty() && onEurope)
        mapdrawing::Marcar(image_, s.GridPropi, true);
    for (const QString& square : squares) {
        if (onEurope)
            mapdrawing::Marcar(image_, square, false);
        else
            mapdrawing::MarcarEsp(image_, square);
    }
    // Saved only now, when digits and marks are all on the image.
    if (dossier_)
        image_.save(ProgramFolder::file(PictureFile), "JPG", 75);
    showImage();
}

QsoFilter MapWindow::selectionShown() const
{
    const ProgramState& s = state();
    // Opened from a log of one list the map names that list in its title:
    // its squares are that list's, whatever another window made current
    // meanwhile (the hub's "Logs" makes its first list current while the
    // log stays on the one it shows).
    if (!dossier_ && s.ModeVista == selection::ModeLlista)
        if (MainWindow* m = MainWindow::instance())
            if (const auto* log = qobject_cast<const LogWindow*>(m->openWindow(LogWindow::Name));
                log && !log->isSearchView() && log->session())
                return selection::listFilter(log->session()->idLlista());
    // Used for the dossier, for every other mode, and when the log shows a search or has no
    // session.
    return s.FiltreQSOs;
}

void MapWindow::zoomInto(const QRect& selection)
{
    if (selection.width() <= 0 || selection.height() <= 0 || image_.isNull())
        return;
    // The source must be a separate copy, since image_ is painted over while it is being read.
    const QImage copy = image_;
    const double r = double(image_.width()) / image_.height();
    QRectF source(selection.topLeft(), QSizeF(selection.width(), selection.height()));
    // The longer side of the selection is kept and the other is worked out from the image's
    // proportions, so nothing is stretched. On an 800 x 400 image r is 2: a selection of 100 x 30
    // takes in 100 x 50 and is enlarged 8 times, and one of 30 x 100 takes in 200 x 100.
    if (selection.width() >= selection.height())
        source.setHeight(selection.width() / r);
    else
        source.setWidth(selection.height() * r);
    QPainter p(&image_);
    p.drawImage(QRectF(0, 0, image_.width(), image_.height()), copy, source);
    p.end();
    showImage();
}

// Handles one toolbar key. A checkable button has already changed when its click arrives, so on()
// gives the new state. Turning a layer off clears the canvas and redraws the others; turning it on
// draws over what is there. The marks come after the layers in each case, and the menu ticks are
// brought into line at the end.
void MapWindow::click(const QString& key)
{
    bool& zoomMapa = mapstate::ZoomMapa();
    if (key == QLatin1String("GRIDGRAN")) {
        if (zoomMapa)
            reloadImage();
        if (!on("GRIDGRAN")) {
            clearCanvas();
            if (on("GRIDPETIT"))
                GridsPetits();
            if (on("LLETRA"))
                LletresPetites();
        } else {
            GridsGrans();
        }
        MarcarGrids();
    } else if (key == QLatin1String("GRIDPETIT")) {
        if (zoomMapa)
            reloadImage();
        if (!on("GRIDPETIT")) {
            clearCanvas();
            if (on("GRIDGRAN"))
                GridsGrans();
            if (on("LLETRA"))
                LletresPetites();
        } else {
            // GridsPetits() leaves the field lines out when the field grid is on, so the square
            // grid brings the field grid with it to fill those gaps.
            press("GRIDGRAN", true);
            GridsGrans();
            GridsPetits();
        }
        MarcarGrids();
    } else if (key == QLatin1String("LLETRA")) {
        // The file is checked first because reloadImage() does nothing without it, and the grids
        // would then be drawn over the enlarged picture.
        if (zoomMapa && QFile::exists(ProgramFolder::file(mapstate::FitxerMapa()))) {
            reloadImage();
            press("GRIDGRAN", true);
            press("GRIDPETIT", true);
            GridsGrans();
            GridsPetits();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!on("LLETRA")) {
            clearCanvas();
            if (on("GRIDPETIT"))
                GridsPetits();
            if (on("GRIDGRAN"))
                GridsGrans();
        } else {
            LletresPetites();
        }
        MarcarGrids();
        QApplication::restoreOverrideCursor();
    } else if (key == QLatin1String("ZOOMG")) {
        zoomMapa = on("ZOOMG");
        if (zoomMapa)
            picture2_->setCursor(Qt::CrossCursor);
        else
            picture2_->unsetCursor();
    } else if (key == QLatin1String("ZOOMP")) {
        // Brings back the whole picture, then the layers whose buttons are pressed.
        reloadImage();
        if (europe()) {
            if (on("GRIDPETIT"))
                GridsPetits();
            if (on("GRIDGRAN"))
                GridsGrans();
            if (on("LLETRA"))
                LletresPetites();
            MarcarGrids();
        } else {
            GridsPetitsEsp();
        }
    } else if (key == QLatin1String("SPAIN")) {
        // Clicking the map already shown has just lifted its button, so it is pressed again here.
        // Both buttons are set before drawing, because europe() reads them to choose the marks.
        press("SPAIN", true);
        press("EUROPA", false);
        mapstate::FitxerMapa() = kSpain;
        reloadImage();
        hScroll1_->hide();
        vScroll1_->hide();
        // The three grid layers are drawn at the Europe map's scale, so their keys are off while
        // Spain is shown.
        enableGridKeys(false);
        GridsPetitsEsp();
    } else if (key == QLatin1String("EUROPA")) {
        press("EUROPA", true);
        press("SPAIN", false);
        mapstate::FitxerMapa() = QStringLiteral("EUROPA.GIF");
        reloadImage();
        hScroll1_->show();
        vScroll1_->show();
        // The ranges depend on the image, so they are worked out again after the reload.
        setUpScrollBars();
        if (on("GRIDPETIT"))
            GridsPetits();
        if (on("GRIDGRAN"))
            GridsGrans();
        if (on("LLETRA"))
            LletresPetites();
        enableGridKeys(true);
        MarcarGrids();
    } else if (key == QLatin1String("IMPRIMIR")) {
        print();
    }
    MenuMapa();
    // Closing comes last, when nothing more in this method needs the window.
    if (key == QLatin1String("SALIR"))
        MainWindow::closeChild(this);
}

void MapWindow::print()
{
    std::shared_ptr<PrintOutput> output = PrintOutput::ask(this);
    // No output means there is nothing to print on, and the message of success is skipped too.
    if (!output)
        return;
    MmPrinter printer(output);
    printer.setOrientation(QPageLayout::Landscape);
    printer.setFont(QStringLiteral("Arial"), 14);
    const QString heading = label1_->text();
    // Centres the heading on a band 270 wide that starts at 5: one 100 wide starts at (270 - 100)
    // / 2 + 5 = 90.
    printer.moveTo((270 - printer.textWidth(heading)) / 2 + 5, 5);
    printer.print(heading);
    // Prints the image as it stands, with the layers drawn on it and any zoom.
    printer.picture(image_, 5, 20, 275, 190);
    printer.endDocument();
    say(this, MsgIcon::Information, QStringLiteral("Mapa enviado a impresora"), QStringLiteral("Mapa enviat a impressora"),
        QStringLiteral("Imprimir mapa"), QStringLiteral("Imprimir mapa"));
}

bool MapWindow::focusNextPrevChild(bool)
{
    // The map has nothing to go round: Tab and Shift+Tab leave the keyboard
    // here, where Esc still closes it, instead of taking it on to the log
    // behind the map.
    return true;
}

void MapWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier)) {
        MainWindow::closeChild(this);
        return;
    }
    // Every other key does nothing here: none reaches the log behind the
    // map, where it would act on whatever QSO the cursor stands on.
    event->accept();
}

void MapWindow::closeEvent(QCloseEvent* event)
{
    // The constructor did not swap the toolbars for the dossier, so there is nothing to put back.
    if (!dossier_)
        if (MainWindow* m = MainWindow::instance()) {
            m->mapToolBar()->hide();
            m->logToolBar()->show();
            m->mainToolBar()->hide();
        }
    // The toolbar belongs to the main window and outlives the map; cutting the links now keeps a
    // closed map from answering its keys.
    for (const QMetaObject::Connection& c : toolbarLinks_)
        disconnect(c);
    toolbarLinks_.clear();
    QWidget::closeEvent(event);
}

void registerMapWindow()
{
    MainWindow::registerWindow(MapWindow::Name, []() -> QWidget* {
        try {
            auto* map = new MapWindow;
            // Outside the dossier the map fills the main window once shown.
            QTimer::singleShot(0, map, [map] {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(map->parentWidget()))
                    sub->showMaximized();
                map->setFocus();
            });
            return map;
        } catch (const DbError& e) {
            sayAsIs(MainWindow::instance(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            // The constructor reads the worked squares and may fail; the error is shown and no
            // window is handed back.
            return nullptr;
        }
    });
}

}  // namespace kx
