#include "shell/MainWindow.h"

#include "schema/Database.h"
#include "shell/InputFiles.h"
#include "shell/KeyboardLocks.h"
#include "shell/KeyboardReturn.h"
#include "shell/MainCommands.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <utility>

namespace kx {

class StatusPanel : public QLabel {
public:
    StatusPanel(MainWindow* owner, int position, const QString& key, const QString& text)
        : QLabel(text), owner_(owner), position_(position)
    {
        // Left unnamed: panel texts are not captions, so the translation
        // table must not record them.
        setProperty("key", key);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setMargin(1);
    }
    int position() const { return position_; }
    QString key() const { return property("key").toString(); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit owner_->statusPanelClicked(key(), position_);
        QLabel::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            emit owner_->statusPanelDoubleClicked(key(), position_);
        QLabel::mouseDoubleClickEvent(e);
    }

private:
    MainWindow* owner_;
    int position_;
};

// An image control: a picture and nothing else (no caption to translate).
class PictureBox : public QWidget {
public:
    using QWidget::QWidget;
    const QPixmap& pixmap() const { return pixmap_; }
    void setPixmap(const QPixmap& pm)
    {
        pixmap_ = pm;
        resize(pm.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, pixmap_);
    }

private:
    QPixmap pixmap_;
};

namespace {

MainWindow* g_main = nullptr;

QHash<QString, MainWindow::WindowFactory>& factories()
{
    static QHash<QString, MainWindow::WindowFactory> f;
    return f;
}

struct Item {
    const char* name;
    const char* caption;  // nullptr for a separator
};

// A plain stand-in for a theme icon that is not installed: the key's first
// letters on a tile, so the button still shows which one it is.
QIcon letterIcon(const QString& key)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3d, 0x6f, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, key.left(2));
    return QIcon(pm);
}

QIcon themeIcon(const char* name, const QString& key)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    return icon.isNull() ? letterIcon(key) : icon;
}

struct Button {
    const char* key;
    const char* toolTip;
    const char* icon;
    bool separatorBefore = false;
    bool checkable = false;
};

QToolBar* makeToolBar(QMainWindow* owner, const char* name, std::initializer_list<Button> buttons)
{
    auto* bar = new QToolBar(owner);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setWindowTitle(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button& b : buttons) {
        if (b.separatorBefore)
            bar->addSeparator();
        const QString key = QString::fromLatin1(b.key);
        // Parented to its toolbar: keys repeat across toolbars ("SALIR").
        auto* a = new QAction(bar);
        a->setObjectName(key);
        a->setData(key);
        a->setIcon(themeIcon(b.icon, key));
        a->setToolTip(QString::fromUtf8(b.toolTip));
        a->setCheckable(b.checkable);
        bar->addAction(a);
    }
    owner->addToolBar(Qt::TopToolBarArea, bar);
    tabReachesToolBar(bar);
    return bar;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("Menu"));
    setWindowTitle(QStringLiteral("Kestrelog"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    buildMenus();
    buildToolBars();
    buildStatusBar();
    buildBackground();

    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(1000);
    connect(timer2_, &QTimer::timeout, this, &MainWindow::clockTick);

    // The lock keys change in any program, so the panels ask the display
    // server rather than watch this program's keys.
    locks_ = makeKeyboardLocks();
    if (locks_->read()) {
        auto* lockTimer = new QTimer(this);
        lockTimer->setObjectName(QStringLiteral("LockTimer"));
        lockTimer->setInterval(200);
        connect(lockTimer, &QTimer::timeout, this, &MainWindow::followLocks);
        lockTimer->start();
        followLocks();
    }

    installMainCommands(*this);
    installShutdown(*this);
    returnKeyboardOnClose();
}

MainWindow::~MainWindow()
{
    // The windows still open go with the frame, after its own members.
    for (QObject* sub : cameFrom_.keys())
        disconnect(sub, nullptr, this, nullptr);
    if (g_main == this)
        g_main = nullptr;
}

MainWindow* MainWindow::instance()
{
    return g_main;
}

void MainWindow::buildMenus()
{
    auto addMenu = [this](const char* name, const char* caption, std::initializer_list<Item> items) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        for (const Item& it : items) {
            if (!it.caption) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(QString::fromUtf8(it.caption));
            a->setObjectName(QString::fromLatin1(it.name));
        }
        return m;
    };
    addMenu("M_Archivo", "&Archivo",
            {{"M_Nuevo", "Nuevo concurso"},
             {"M_Abrir", "Abrir concurso"},
             {nullptr, nullptr},
             {"M_OtroKestrelog", "Conectar por red a otro Kestrelog"},
             {nullptr, nullptr},
             {"M_Borrar", "Borrar concurso"},
             {nullptr, nullptr},
             {"M_Importar", "Importar"},
             {nullptr, nullptr},
             {"M_Compara", "Comparador de concursos"},
             {nullptr, nullptr},
             {"M_Detect", "Corrector / Detector posibles errores"},
             {nullptr, nullptr},
             {"M_Optimizar", "Optimizar ficheros"},
             {"M_CopiaSeg", "Copia de seguridad"},
             {nullptr, nullptr},
             {"M_Juntar", "Juntar logs"},
             {nullptr, nullptr},
             {"M_Archi", "Archivo indicativos"},
             {nullptr, nullptr},
             {"M_Salir", "Salir"}});
    QMenu* log = addMenu("M_Log", "&Log",
                         {{"M_BorrarQSO", "Borrar QSO"},
                          {"M_AnularQSO", "Anular QSO"},
                          {nullptr, nullptr},
                          {"M_Info", "Información"},
                          {"M_Buscar", "Buscar indicativo"},
                          {"M_Rumbo", "Rumbo de antena"},
                          {nullptr, nullptr},
                          {"M_ImpreQSOs", "Imprimir QSOs"},
                          {nullptr, nullptr},
                          {"M_Mapas", "Mapa de QTHs"},
                          {"M_Estadis", "Estadísticas"},
                          {"M_Grafic", "Gráfico actividad"},
                          {nullptr, nullptr},
                          {"M_TACL", "Trabajar en modo TACLog"},
                          {nullptr, nullptr},
                          {"M_Sal_Log", "Salir del log"}});
    log->menuAction()->setVisible(false);
    menuItem(QStringLiteral("M_TACL"))->setCheckable(true);
    QMenu* map = addMenu("M_Mapa", "&Mapa",
                         {{"M_GridsGrans", "Cuadrículas grandes"},
                          {"M_GridsPetits", "Cuadrículas"},
                          {"M_LletresGrid", "Rótulos de cuadrículas"},
                          {nullptr, nullptr},
                          {"M_ZoomG", "Zoom acercar"},
                          {"M_ZoomP", "Zoom alejar"},
                          {nullptr, nullptr},
                          {"M_ImpreMap", "Imprimir mapa"},
                          {nullptr, nullptr},
                          {"M_CerrarMapa", "Cerrar mapa"}});
    map->menuAction()->setVisible(false);
    for (const char* n : {"M_GridsGrans", "M_GridsPetits", "M_LletresGrid"})
        menuItem(QString::fromLatin1(n))->setCheckable(true);
    addMenu("M_Idioma", "Idioma", {{"M_Castellano", "Castellano"}, {"M_Catala", "Català"}});
    menuItem(QStringLiteral("M_Castellano"))->setCheckable(true);
    menuItem(QStringLiteral("M_Castellano"))->setChecked(true);
    menuItem(QStringLiteral("M_Catala"))->setCheckable(true);
    QAction* about = menuBar()->addAction(QStringLiteral("Acerca de Kestrelog"));
    about->setObjectName(QStringLiteral("M_Acerca"));
}

void MainWindow::buildToolBars()
{
    toolbar1_ = makeToolBar(this, "Toolbar1",
                            {{"NOU", "Concurso nuevo", "document-new"},
                             {"OBRIR", "Abrir concurso", "document-open"},
                             {"XARXA", "Conectar por red a otro Kestrelog", "network-workgroup", true},
                             {"ESBORRAR", "Borrar concurso", "edit-delete", true},
                             {"IMPORTAR", "Importar desde otros programas", "go-jump", true},
                             {"INFORMES", "Informes, resúmenes, listados generales", "x-office-document", true},
                             {"COMPARA", "Comparar concursos", "x-office-spreadsheet", true},
                             {"CORRECT", "Corrector / Detector posibles errores", "edit-find-replace", true},
                             {"SALIR", "Salir de Kestrelog", "system-log-out", true}});

    toolbar2_ = makeToolBar(this, "Toolbar2",
                            {{"BORRAR", "Borrar QSO", "edit-delete"},
                             {"ANULAR", "Anular QSO", "process-stop", false, true},
                             {"INFO", "", "dialog-information"},
                             {"BUSCAR", "Buscar indicativo en el log", "edit-find"},
                             {"RUMBO", "Rumbo de la antena", "go-next"},
                             {"IMPRE", "Imprimir QSOs", "document-print"},
                             {"QSL", "QSLs", "x-office-address-book"},
                             {"MAPA", "Mapa de QTHs trabajados", "internet-web-browser"},
                             {"ESTADIS", "Estadísticas", "x-office-spreadsheet"},
                             {"GRAFICA", "Gráfico de actividad", "x-office-presentation"},
                             {"TACLOG", "Trabajar en modo TACLOG", "accessories-text-editor", false, true},
                             {"SALIR", "Salir", "system-log-out"}});
    toolbar2_->addSeparator();
    text1_ = new QLineEdit(QStringLiteral("Cambio de log / banda"), toolbar2_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    text1_->setFrame(false);
    text1_->setFocusPolicy(Qt::NoFocus);
    // Wide enough for either language's text, and no wider.
    text1_->setFixedWidth(text1_->fontMetrics().horizontalAdvance(QStringLiteral("Cambio de log / banda")) + 16);
    text1_->setStyleSheet(QStringLiteral("background: transparent;"));
    toolbar2_->addWidget(text1_);
    combo1_ = new QComboBox(toolbar2_);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setMinimumContentsLength(24);
    toolbar2_->addWidget(combo1_);
    // The log keeps its keys: the list chooser and the log's commands are
    // there for the mouse, and for the keyboard through Alt with a digit and
    // the log menu.
    toolBarForTheMouse(toolbar2_);
    toolbar2_->setVisible(false);

    // The map's toolbar shows together with the log's: a row of its own
    // keeps the log chooser in view.
    addToolBarBreak(Qt::TopToolBarArea);
    toolbar3_ = makeToolBar(this, "Toolbar3",
                            {{"GRIDGRAN", "Cuadrículas grandes", "view-fullscreen", false, true},
                             {"GRIDPETIT", "Cuadrículas pequeñas", "format-justify-fill", false, true},
                             {"LLETRA", "Texto cuadrículas", "format-text-bold", false, true},
                             {"ZOOMG", "Zoom de aumento", "list-add"},
                             {"ZOOMP", "Volver al tamaño original", "list-remove"},
                             {"IMPRIMIR", "Imprimir mapa", "document-print"},
                             {"EUROPA", "Mapa de europa", "internet-web-browser", false, true},
                             {"SPAIN", "Mapa de la península", "applications-internet"},
                             {"SALIR", "Salir", "system-log-out"}});
    // No key typed at the map changes it: its keys are pressed by the mouse,
    // or through the map menu.
    toolBarForTheMouse(toolbar3_);
    toolbar3_->setVisible(false);
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    const struct {
        const char* key;
        const char* text;
    } panels[] = {{"", ""},          {"AMUNT", "^"},         {"AVALL", "v"}, {"DRETA", "<"}, {"ESQUERRA", ">"},
                  {"", "MAYÚS"},     {"NUM", "NÚM"},         {"", ""},       {"", ""}};
    int position = 1;
    for (const auto& p : panels) {
        auto* panel = new StatusPanel(this, position, QString::fromLatin1(p.key), QString::fromUtf8(p.text));
        panels_.append(panel);
        if (position == 1) {
            // The first panel takes the free width, so the others sit at the right.
            panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            bar->addWidget(panel, 1);
        } else {
            panel->setMinimumWidth(position <= 5 ? 24 : 64);
            bar->addPermanentWidget(panel);
        }
        if (position >= 2 && position <= 5)
            panel->setEnabled(false);
        ++position;
    }
}

void MainWindow::buildBackground()
{
    picture1_ = new QWidget(mdi_->viewport());
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture1_->hide();
    image1_ = new PictureBox(picture1_);
    image1_->setObjectName(QStringLiteral("Image1"));
    mdi_->viewport()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mdi_->viewport() && event->type() == QEvent::Resize)
        layOutBackground();
    if (const auto it = cameFrom_.find(watched); it != cameFrom_.end() && !event->spontaneous()) {
        // The frame hands the keyboard to the next window in its own order as
        // a window closes, before the window hides; it goes back to the one
        // the operator came from at once, before a key typed on reaches
        // another one.
        if (event->type() == QEvent::Close) {
            it->closing = mdi_->activeSubWindow() == watched;
        } else if (event->type() == QEvent::Show) {
            it->closing = false;
        } else if (event->type() == QEvent::Hide && std::exchange(it->closing, false)) {
            QMdiSubWindow* to = it->window;
            if (to && to->isVisible() && !to->isMinimized()) {
                mdi_->setActiveSubWindow(to);
                // Qt may have passed the keyboard on to a control of that
                // window already as this one hid (the next in its order):
                // it goes back to where the operator typed.
                QWidget* control = it->control;
                if (control && control->isVisible() && control->isEnabled() && to->isAncestorOf(control))
                    control->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::layOutBackground()
{
    // The panel covers the free area; the picture sits by the screen's
    // size, a third of the way across and a fifth of the way down it,
    // whatever the size of the window (and before it has one).
    const QSize area = mdi_->viewport()->size();
    picture1_->setGeometry(QRect(QPoint(0, 0), area));
    picture1_->lower();
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = shownOn ? shownOn->geometry().size() : area;
    const QSize img = image1_->pixmap().size();
    image1_->setGeometry(qMax(0, (room.width() - img.width()) / 3), qMax(0, (room.height() - img.height()) / 5),
                         img.width(), img.height());
}

void MainWindow::showBackgroundPicture(const QString& file)
{
    // The picture of the folder the station is joined to may be anything.
    const QPixmap pm = QPixmap::fromImage(readInputImage(file));
    if (pm.isNull())
        return;
    image1_->setPixmap(pm);
    picture1_->show();
    layOutBackground();
}

QWidget* MainWindow::backgroundImage() const
{
    return image1_;
}

void MainWindow::showBackgroundAgain()
{
    if (image1_->pixmap().isNull())
        return;
    picture1_->show();
    layOutBackground();
}

QMenu* MainWindow::menu(const QString& name) const
{
    return findChild<QMenu*>(name);
}

QAction* MainWindow::menuItem(const QString& name) const
{
    if (const QPointer<QAction> known = menuItems_.value(name); known && known->objectName() == name)
        return known;
    if (QAction* a = findChild<QAction*>(name)) {
        menuItems_.insert(name, a);
        return a;
    }
    // A top menu answers by the action that shows it in the menu bar.
    const QMenu* m = menu(name);
    return m ? m->menuAction() : nullptr;
}

QAction* MainWindow::button(const QToolBar* toolbar, const QString& key)
{
    return toolbar ? toolbar->findChild<QAction*>(key, Qt::FindDirectChildrenOnly) : nullptr;
}

QLabel* MainWindow::statusPanel(int position) const
{
    return position >= 1 && position <= panels_.size() ? panels_.at(position - 1) : nullptr;
}

QLabel* MainWindow::statusPanel(const QString& key) const
{
    for (StatusPanel* p : panels_) {
        if (!key.isEmpty() && p->key() == key)
            return p;
    }
    return nullptr;
}

void MainWindow::startUp()
{
    ProgramState& s = state();
    startup::resetState(s);
    startup::makeProgramFolderCurrent();
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    llistes_ = contest.table(QStringLiteral("Llistes"));
    llistes_.setIndex(QStringLiteral("PrimaryKey"));
    layOutBackground();
    startup::completeDatabases(contest, extres);
    s.Idioma = startup::readLanguage(extres);
    loadQtTranslations(s.Idioma);
    menuItem(QStringLiteral("M_Castellano"))->setChecked(s.Idioma == 0);
    menuItem(QStringLiteral("M_Catala"))->setChecked(s.Idioma == 1);
    startup::stampVersion(contest, kProgramVersion);
    const QString picture = startup::backgroundPicture();
    if (!picture.isEmpty())
        showBackgroundPicture(picture);
    startup::makeSubFolders();
    setWindowTitle(startup::mainCaption(kProgramVersion));
    clockTick();
    startup::buildBandTables(s);
    applyWindowTexts(this);
    if (s.Idioma == 1) {
        text1_->setText(QStringLiteral("Canvi de log / banda"));
        // The panels are not captions; the caps-lock key has its Catalan
        // name ("NÚM" is Catalan as it stands).
        statusPanel(6)->setText(QString::fromUtf8("MAJÚS"));
    }
    s.UsuariXarxa = QStringLiteral("Local");
    timer2_->start();
    scheduleCrashRecovery(*this);
}

void MainWindow::followLocks()
{
    const std::optional<KeyboardLocks::State> now = locks_->read();
    if (!now)
        return;
    // Greyed when off, as the panels of the other platform were; never
    // disabled, since the num-lock panel takes a double click either way.
    const std::pair<int, bool> lights[] = {{6, now->caps}, {7, now->num}};
    for (const auto& [position, on] : lights) {
        StatusPanel* panel = panels_.at(position - 1);
        if (panel->property("lit").isValid() && panel->property("lit").toBool() == on)
            continue;
        panel->setProperty("lit", on);
        QPalette look = panel->palette();
        look.setColor(QPalette::WindowText,
                      palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        panel->setPalette(look);
    }
}

void MainWindow::clockTick()
{
    // The offset last read, kept on the clock's panel.
    QVariant offset = panels_.at(8)->property("kxClockOffset");
    try {
        const Database contest = Database::open(QStringLiteral("Contest.mdb"));
        // A look each second: another station holding the file must not stall the window.
        const Database::Patience once(contest, Database::kOneLookMs);
        offset = startup::clockOffset(contest);
    } catch (const DbError& e) {
        // A database out of reach (a network folder gone) leaves the system
        // time; one another station holds keeps the offset until the next tick.
        if (!e.heldByAnother())
            offset = QVariant();
    }
    panels_.at(8)->setProperty("kxClockOffset", offset);
    const startup::ClockTexts t = startup::clockTexts(QDateTime::currentDateTimeUtc(), offset);
    panels_.at(7)->setText(t.date);
    panels_.at(8)->setText(t.time);
}

void MainWindow::registerWindow(const QString& name, WindowFactory make)
{
    factories().insert(name, std::move(make));
}

QStringList MainWindow::windowNames()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}

bool MainWindow::hasWindow(const QString& name)
{
    return factories().contains(name);
}

QWidget* MainWindow::showWindow(const QString& name)
{
    if (QWidget* w = openWindow(name)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        }
        w->raise();
        if (w->isWindow())
            w->activateWindow();
        return w;
    }
    const auto it = factories().constFind(name);
    if (it == factories().constEnd())
        return nullptr;
    QWidget* w = (*it)();
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    if (w->property(OwnWindowProperty).toBool()) {
        // A window of its own, outside the client area, above the main window.
        w->setParent(this, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        open_.insert(name, w);
        w->show();
        return w;
    }
    QMdiSubWindow* from = mdi_->activeSubWindow();
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (from) {
        // Closed with the keyboard, the window hands it back to the one the
        // operator came from, not to the next in the frame's own order.
        QWidget* control = QApplication::focusWidget();
        cameFrom_.insert(sub, {from, control && from->isAncestorOf(control) ? control : nullptr, false});
        sub->installEventFilter(this);
        connect(sub, &QObject::destroyed, this, [this, sub] { cameFrom_.remove(sub); });
    }
    open_.insert(name, w);
    sub->show();
    return w;
}

QWidget* MainWindow::openWindow(const QString& name) const
{
    const QPointer<QWidget> w = open_.value(name);
    return w.data();
}

void MainWindow::closeWindow(const QString& name)
{
    if (QWidget* w = openWindow(name))
        closeChild(w);
}

bool MainWindow::openContestHub()
{
    return kx::openContestHub(this) != nullptr;
}

void MainWindow::closeChild(QWidget* child)
{
    if (!child)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        sub->close();
    else
        child->close();
}

void applyWindowTexts(QWidget* window)
{
    if (state().GravarRetols)
        RegistrarRetols(window);
    if (state().Idioma != 0)
        TraduirFormulari(window);
}

}  // namespace kx
