#include "log/LogWindow.h"

#include "log/CrashMarker.h"
#include "log/FiguresCheck.h"
#include "log/ListSwitch.h"
#include "log/LogEntry.h"
#include "log/LogToolbar.h"
#include "log/NewQso.h"
#include "log/Notices.h"
#include "log/QsoGridModel.h"
#include "log/RealTime.h"
#include "log/WaitingWrites.h"
#include "log/SearchView.h"
#include "log/StationTables.h"
#include "schema/ProgramFolder.h"
#include "shell/Formats.h"
#include "shell/InputFiles.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>

#include <functional>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <optional>
#include <vector>

namespace kx {

const QString LogWindow::Name = QStringLiteral("LogQSOs");

namespace {

const QString kConsulta = QStringLiteral("Consulta");

// How long the log goes on trying to open while another station holds the
// file: a recount of a large contest takes that long.
constexpr qint64 kOpeningPatienceMs = 60000;

std::vector<LogWindow::Extension>& extensions()
{
    static std::vector<LogWindow::Extension> all;
    return all;
}
constexpr int kTwipsPerPixel = 15;
// The check of the list's kept figures waits for the opening's own reads to be over.
constexpr int kFiguresCheckMs = 2000;
// Twelve and a half thousand twips: below it the screen counts as narrow.
constexpr int kNarrowScreen = 12500;
// The sliding panel starts below the title, 450 twips down.
constexpr int kPanelTop = 30;
// The score panel's top, in the window, and the height of one of its lines.
constexpr int kScoreTop = 386;
constexpr int kScoreLine = 26;
constexpr QSize kDesigned(1008, 740);
// Room enough under the main window's bars of a 1366×768 screen, with the
// grid left eight rows or more.
constexpr int kLeastHeight = 560;

int px(int twips)
{
    return int(std::lround(double(twips) / kTwipsPerPixel));
}

bool narrowScreen(const QWidget* w)
{
    const QScreen* screen = w->screen();
    return screen && screen->geometry().width() * kTwipsPerPixel < kNarrowScreen;
}

MainWindow* mainWindow()
{
    return MainWindow::instance();
}

void setMenuOn(const QString& name, bool on)
{
    if (QMenu* m = mainWindow()->menu(name)) {
        m->menuAction()->setEnabled(on);
        m->menuAction()->setVisible(on || name != QLatin1String("M_Log"));
    }
}

void setMenuItemEnabled(const QString& name, bool on)
{
    if (QAction* a = mainWindow()->menuItem(name))
        a->setEnabled(on);
}

void setButtonVisible(const QString& key, bool on)
{
    if (QAction* a = MainWindow::button(mainWindow()->logToolBar(), key))
        a->setVisible(on);
}

// The action that holds a widget of a toolbar (the log chooser, its caption).
QAction* actionOf(QToolBar* bar, QWidget* w)
{
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == w)
            return a;
    return nullptr;
}

QFont boldFont(int pointSize = 0)
{
    QFont f;
    f.setBold(true);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    return f;
}

// Typing into the new-row line starts a new QSO before the first key lands,
// so the other cells show its defaults while the operator types.
class QsoCellDelegate : public QStyledItemDelegate {
public:
    QsoCellDelegate(QsoGridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (model_->isNewRowLine(index.row()))
            model_->startNewRow();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // A cell holds one line of text and nothing else: drawn as the style
    // draws an item's background, text and focus, without measuring the
    // text for a check box, an icon and the layout first (each a shaping
    // of the text, most of a grid's paint after every QSO).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        if (!opt.text.isEmpty()) {
            QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
                group = QPalette::Inactive;
            painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect text = opt.rect.adjusted(margin, 0, -margin, 0);
            painter->setFont(opt.font);
            painter->drawText(text, int(opt.displayAlignment) | Qt::TextSingleLine,
                              opt.fontMetrics.elidedText(opt.text, opt.textElideMode, text.width()));
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor =
                opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

private:
    QsoGridModel* model_;
};

// The rows' headings are blank but for the new QSO's line's mark, so the
// widest is the first or the last: measured by those two rather than by the
// two hundred the view measures again each time a row comes or goes.
class RowHeadings : public QHeaderView {
public:
    explicit RowHeadings(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the view's own heading: a click picks the row.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override
    {
        const int n = count();
        if (n == 0)
            return QHeaderView::sizeHint();
        return sectionSizeFromContents(0).expandedTo(sectionSizeFromContents(n - 1));
    }
};

// The log grid: a typed character edits the cell or does nothing, never
// looks for a row by its text (that moved the cursor to an old QSO).
class LogGrid : public QTableView {
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override {}
};

}  // namespace

// A picture box: shows a picture at its top left corner, its own size.
class MapPicture : public QWidget {
public:
    using QWidget::QWidget;

    QImage image;

    void setImage(const QImage& picture)
    {
        image = picture;
        resize(image.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

// The map's tab page: the map's frame follows the page's size.
class MapPage : public QWidget {
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

LogWindow::LogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Log"));
    build();
}

LogWindow::~LogWindow()
{
    figuresCheck_.reset();
    if (loaded_ && !closed_) {
        try {
            closeLog(false);
        } catch (const DbError&) {
            // Going away anyway: nothing left to tell the operator.
        }
    }
}

QLabel* LogWindow::addLabel(int n, QWidget* parent, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    l->setGeometry(at);
    labels_.insert(n, l);
    return l;
}

void LogWindow::build()
{
    // The designed size is where it starts where the main window has the
    // room; a bigger window gives the grid the room (stretch()), a lower one
    // takes it from the grid's rows, down to a few.
    setMinimumSize(kDesigned.width(), kLeastHeight);
    resize(kDesigned);
    laidOut_ = kDesigned;

    // Everything below the title sits on `Picture10`, which the status
    // bar's arrow panels slide on a narrow screen.
    picture10_ = new QWidget(this);
    picture10_->setObjectName(QStringLiteral("Picture10"));
    picture10_->setGeometry(0, kPanelTop, width(), height() - kPanelTop);
    QWidget* body = picture10_;

    addLabel(1, this, QString(), {8, 4, 760, 22})->setFont(boldFont(11));
    QLabel* band = addLabel(64, this, QString(), {776, 4, 224, 22});
    band->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    band->setFont(boldFont(11));

    model_ = new QsoGridModel(this);
    grid_ = new LogGrid(body);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setGeometry(8, 30, 992, kScoreTop - 4 - 30);
    grid_->setModel(model_);
    grid_->setItemDelegate(new QsoCellDelegate(model_, grid_));
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                           | QAbstractItemView::EditKeyPressed);
    // Column widths are stored in twips for a small grid font; at the
    // desktop's usual size dates and times would not fit them.
    QFont gridFont = grid_->font();
    gridFont.setPointSizeF(qMin(gridFont.pointSizeF(), 8.0));
    grid_->setFont(gridFont);
    QFont headerFont = gridFont;
    headerFont.setPointSizeF(gridFont.pointSizeF() - 0.5);
    grid_->horizontalHeader()->setFont(headerFont);
    grid_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0px 1px; }"));
    grid_->setVerticalHeader(new RowHeadings(grid_));
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->verticalHeader()->setMinimumWidth(16);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setVisible(false);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &LogWindow::onCurrentChanged);
    // Reading the rows again keeps the cursor on its QSO (or on the new-row
    // line): a grid left without a current row would jump to the first QSO
    // on its next focus, and the quick-entry line would correct that one.
    const auto remember = [this] {
        const QModelIndex at = grid_->currentIndex();
        resetColumn_ = at.isValid() ? at.column() : -1;
        resetId_ = at.isValid() && at.row() < model_->count() ? model_->id(at.row()) : 0;
        // The next QSO may have moved: another station logged into the first one.
        resetAtNewQso_ = at.isValid() && isNewQsoRow(at.row());
    };
    const auto putBack = [this](bool rowsMoved) {
        // An empty list gets its first QSO at the grid's next move, not here.
        if (resetColumn_ < 0 || model_->count() == 0 || model_->columnCount() == 0)
            return;
        int row = resetAtNewQso_ ? newQsoRow() : resetId_ > 0 ? model_->rowOfId(resetId_) : -1;
        if (row < 0)
            row = model_->rowCount() - 1;
        const QModelIndex at = model_->index(row, qMin(resetColumn_, model_->columnCount() - 1));
        // Every row and the cursor where they stood: the grid stays as the
        // operator scrolled it, and only the cells changed are painted again.
        if (!rowsMoved && at == grid_->currentIndex())
            return;
        grid_->setCurrentIndex(at);
        // Rows taken in above it may have pushed it out of sight; the view
        // lays its rows out anew first, or it would scroll as they were.
        grid_->doItemsLayout();
        grid_->scrollTo(at);
    };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, remember);
    connect(model_, &QAbstractItemModel::modelReset, this, [putBack] { putBack(true); });
    connect(model_, &QsoGridModel::aboutToReadChanges, this, remember);
    connect(model_, &QsoGridModel::changesRead, this, putBack);
    connect(model_, &QsoGridModel::valueRefused, this, [] { beep(); });

    picture7_ = new QWidget(body);
    picture7_->setObjectName(QStringLiteral("Picture7"));
    picture7_->setGeometry(8, kScoreTop - 4 - 28, 992, 28);
    // Painting its own plain background, the line's strip is repainted
    // alone at each key typed, not the window and its frame behind it.
    picture7_->setAutoFillBackground(true);
    // A plain box behind a frameless line: the style's rounded, shaded frame
    // cost more to paint at each key than all the rest the key does.
    auto* box = new QFrame(picture7_);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setGeometry(0, 1, 860, 26);
    auto* text3 = new QLineEdit(picture7_);
    text3->setObjectName(QStringLiteral("Text3"));
    text3->setFrame(false);
    text3->setGeometry(1, 2, 858, 24);
    addLabel(25, picture7_, QStringLiteral("QSO nuevo"), {868, 4, 120, 20})->setFont(boldFont());
    picture7_->hide();

    // A box, not a caption of the table: it speaks the language itself.
    text1_ = new QLineEdit(state().Idioma == 1 ? QStringLiteral("Si us plau, esperi...") : QStringLiteral("Por favor espere..."),
                           body);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(354, 200, 300, 28);
    text1_->setAlignment(Qt::AlignCenter);
    text1_->setReadOnly(true);
    text1_->setFocusPolicy(Qt::NoFocus);

    ssTab1_ = new QTabWidget(body);
    ssTab1_->setObjectName(QStringLiteral("SSTab1"));
    ctrlTabTurnsPages(ssTab1_);
    ssTab1_->setGeometry(8, 418, 560, 316);
    auto* scorePage = new MapPage;
    ssTab1_->addTab(scorePage, QStringLiteral("Mapa / Puntuación"));
    ssTab1_->addTab(new QWidget, QStringLiteral("Cluster"));
    ssTab1_->addTab(new QWidget, QStringLiteral("MP3"));
    ssTab1_->addTab(new QWidget, QStringLiteral("Chat"));

    // The map: Picture1 keeps the clean picture, Picture2 shows it marked
    // and moves inside its panel with the scroll bars.
    mapPanel_ = new QWidget(scorePage);
    mapPanel_->setGeometry(6, 6, 320, 200);
    mapPanel_->setAutoFillBackground(true);
    picture1_ = new MapPicture(scorePage);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->hide();
    picture2_ = new MapPicture(mapPanel_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->move(0, 0);
    vScroll1_ = new QScrollBar(Qt::Vertical, scorePage);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    vScroll1_->setGeometry(326, 6, 17, 200);
    vScroll1_->setRange(0, 23);
    vScroll1_->setPageStep(5);
    hScroll1_ = new QScrollBar(Qt::Horizontal, scorePage);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    hScroll1_->setGeometry(6, 206, 320, 17);
    hScroll1_->setRange(0, 34);
    hScroll1_->setPageStep(8);
    connect(hScroll1_, &QScrollBar::valueChanged, this, &LogWindow::panMap);
    connect(vScroll1_, &QScrollBar::valueChanged, this, &LogWindow::panMap);
    scorePage->resized = [this] { placeMap(); };
    buildScorePanels();


    buildSidePanels();
    // The controls were placed in the window's coordinates.
    for (QWidget* w : picture10_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->move(w->x(), w->y() - kPanelTop);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(5);
    connect(timer1_, &QTimer::timeout, this, [this] {
        try {
            finishOpening();
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    });
}

void LogWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    stretch(width() - laidOut_.width(), height() - laidOut_.height());
    laidOut_ = size();
}

void LogWindow::stretch(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The grid takes the room; what lies below it keeps to the bottom edge,
    // the panels right of the tabs to the right edge, so the score stays in sight.
    const QRect tabs = ssTab1_->geometry();
    const int gridTop = grid_->y();
    for (QWidget* w : picture10_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == grid_ || w == text1_)
            continue;
        const bool below = w->y() > gridTop + grid_->height() / 2;
        const bool right = w->x() >= tabs.right();
        w->move(w->x() + (right ? dx : 0), w->y() + (below ? dy : 0));
    }
    picture10_->resize(width(), picture10_->height() + dy);
    grid_->resize(grid_->width() + dx, grid_->height() + dy);
    text1_->move(text1_->x() + dx / 2, text1_->y() + dy / 2);
    ssTab1_->resize(tabs.width() + dx, tabs.height());
    scorePanel_->resize(scorePanel_->width() + dx, scorePanel_->height());
    picture7_->resize(picture7_->width() + dx, picture7_->height());
    if (auto* entry = picture7_->findChild<QWidget*>(QStringLiteral("Text3")))
        entry->resize(entry->width() + dx, entry->height());
    label(25)->move(label(25)->x() + dx, label(25)->y());
    label(1)->resize(label(1)->width() + dx, label(1)->height());
    label(64)->move(label(64)->x() + dx, label(64)->y());
}

void LogWindow::buildScorePanels()
{
    // The score lies outside the tabs, between the grid and them, so that
    // no tab page hides it: one line per part, headings 1700 twips left of
    // their values.
    scorePanel_ = new QFrame(picture10_);
    scorePanel_->setFrameShape(QFrame::StyledPanel);
    scorePanel_->setGeometry(8, kScoreTop, 992, kScoreLine + 4);
    const QFont valueFont = boldFont(12);
    addLabel(22, scorePanel_, QStringLiteral("1ª part"), {6, 4, 64, 22})->setFont(boldFont());
    addLabel(23, scorePanel_, QStringLiteral("2ª part"), {6, 4 + kScoreLine, 64, 22})->setFont(boldFont());
    struct Row {
        int heading, value, column, y;
        const char* text;
    };
    const Row rows[] = {{5, 2, 0, 2, " Puntos"},
                        {6, 3, 1, 2, " Multiplicadores"},
                        {7, 4, 2, 2, " PUNTUACION"},
                        {39, 10, 0, 2 + kScoreLine, " Puntos"},
                        {40, 9, 1, 2 + kScoreLine, " Multiplicadores"},
                        {41, 8, 2, 2 + kScoreLine, " PUNTUACION"}};
    // A list record keeps its totals as 32-bit numbers: each value holds ten
    // digits whole, with the locale's separators.
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(formatNumber(9999999999.0, u"#,##0")) + 12;
    for (const Row& r : rows) {
        const int x = 76 + r.column * (px(1700) + valueWidth + 8);
        addLabel(r.heading, scorePanel_, QString::fromUtf8(r.text), {x, r.y, 110, 22});
        QLabel* v = addLabel(r.value, scorePanel_, QString(), {x + px(1700), r.y, valueWidth, 22});
        v->setFont(valueFont);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
    }
    for (int n : {4, 8})
        label(n)->setStyleSheet(QStringLiteral("color: #b00000;"));
    for (int n : {8, 9, 10, 22, 23, 39, 40, 41})
        label(n)->hide();
}

void LogWindow::buildSidePanels()
{
    auto panel = [this](const char* name, const QRect& at) {
        auto* f = new QFrame(picture10_);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setGeometry(at);
        return f;
    };

    picture4_ = panel("Picture4", {576, 418, 424, 96});
    addLabel(13, picture4_, QStringLiteral("Mejor DX :"), {8, 6, 90, 20});
    addLabel(17, picture4_, QString(), {100, 6, 110, 20})->setFont(boldFont());
    addLabel(19, picture4_, QString(), {212, 6, 206, 20});
    addLabel(14, picture4_, QStringLiteral("Km / QSO :"), {8, 28, 90, 20});
    addLabel(16, picture4_, QString(), {100, 28, 110, 20})->setFont(boldFont());
    addLabel(15, picture4_, QStringLiteral("Locators :"), {8, 50, 90, 20});
    addLabel(18, picture4_, QString(), {100, 50, 110, 20})->setFont(boldFont());
    addLabel(27, picture4_, QStringLiteral("DXCC :"), {8, 72, 90, 20});
    addLabel(26, picture4_, QString(), {100, 72, 110, 20})->setFont(boldFont());

    picture3_ = panel("Picture3", {576, 518, 424, 96});
    check4_ = new QCheckBox(QStringLiteral("Historial ON-LINE"), picture3_);
    check4_->setObjectName(QStringLiteral("Check4"));
    check4_->setGeometry(8, 4, 160, 20);
    addLabel(32, picture3_, QString(), {172, 4, 100, 20})->setFont(boldFont());
    addLabel(65, picture3_, QString(), {276, 4, 140, 20});
    addLabel(28, picture3_, QStringLiteral("Bandas :"), {8, 28, 70, 20});
    addLabel(30, picture3_, QString(), {80, 28, 336, 20});
    addLabel(29, picture3_, QStringLiteral("QTHs :"), {8, 50, 70, 20});
    QLabel* qths = addLabel(31, picture3_, QString(), {80, 50, 336, 40});
    qths->setWordWrap(true);
    qths->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    check1_ = new QCheckBox(QStringLiteral("&Trabajar en tiempo real"), picture10_);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(576, 626, 230, 22);

    frame2_ = new QGroupBox(QStringLiteral("Siguiente nº"), picture10_);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setGeometry(812, 614, 188, 50);
    QLabel* serial = addLabel(20, frame2_, QString(), {8, 18, 172, 28});
    serial->setFont(boldFont(14));
    serial->setAlignment(Qt::AlignCenter);

    picture8_ = panel("Picture8", {576, 668, 424, 66});
    addLabel(42, picture8_, QStringLiteral("Voice Keyer"), {6, 2, 200, 18})->setFont(boldFont());
    command3_ = new QPushButton(QStringLiteral("Llamar (F10)"), picture8_);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setGeometry(6, 22, 104, 28);
    check3_ = new QCheckBox(QStringLiteral("Repetir cada"), picture8_);
    check3_->setObjectName(QStringLiteral("Check3"));
    check3_->setGeometry(116, 26, 104, 20);
    check3_->setChecked(true);
    text2_ = new QLineEdit(QStringLiteral("5"), picture8_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(220, 24, 40, 24);
    text2_->setValidator(new QIntValidator(0, 32767, text2_));
    addLabel(21, picture8_, QStringLiteral("seg."), {264, 27, 30, 20});
    auto* command5 = new QPushButton(QStringLiteral("Configuración"), picture8_);
    command5->setObjectName(QStringLiteral("Command5"));
    command5->setGeometry(298, 22, 120, 28);
    auto* progress = new QProgressBar(picture8_);
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setGeometry(6, 54, 412, 8);
    progress->setTextVisible(false);
    progress->hide();
}

void LogWindow::takeMainWindow()
{
    if (!mainWindow())
        return;
    mainWindow()->mainToolBar()->hide();
    mainWindow()->logToolBar()->show();
    setMenuOn(QStringLiteral("M_Archivo"), false);
    setMenuOn(QStringLiteral("M_Log"), true);
}

void LogWindow::giveBackMainWindow()
{
    if (!mainWindow())
        return;
    MainWindow* m = mainWindow();
    m->logToolBar()->hide();
    m->mainToolBar()->show();
    // A log keeps the toolbar greyed for the hub behind it; with the hub
    // already gone nothing else would give the toolbar back.
    // (A minimised hub hides its contents, not its frame.)
    const QWidget* hub = m->openWindow(ContestHubName);
    if (auto* frame = hub ? qobject_cast<QMdiSubWindow*>(hub->parentWidget()) : nullptr)
        hub = frame;
    m->mainToolBar()->setEnabled(searchView_ || !hub || !hub->isVisible());
    setMenuOn(QStringLiteral("M_Archivo"), true);
    setMenuOn(QStringLiteral("M_Log"), false);
    for (const char* item : {"M_BorrarQSO", "M_AnularQSO", "M_Grafic"})
        setMenuItemEnabled(QString::fromLatin1(item), true);
    if (searchView_) {
        // The search hid what only a log of one list uses; the next log needs it back.
        for (const char* key : {"BORRAR", "ANULAR", "GRAFICA", "TACLOG"})
            setButtonVisible(QString::fromLatin1(key), true);
        for (QWidget* w : {static_cast<QWidget*>(m->logChooser()), static_cast<QWidget*>(m->logCaption())})
            if (QAction* a = actionOf(m->logToolBar(), w))
                a->setVisible(true);
    }
}

void LogWindow::load()
{
    ProgramState& s = state();
    searchView_ = s.ModeVista == kConsulta;
    ssTab1_->setCurrentIndex(0);
    s.CridaActiva = false;
    try {
        if (searchView_) {
            loadSearchView();
        } else {
            takeMainWindow();
            session_ = std::make_unique<LogSession>(s.ConcursActual, s.LlistaActual);
            s.EstacioCatalana = session_->estacioCatalana();
            if (mainWindow()) {
                QComboBox* chooser = mainWindow()->logChooser();
                const QSignalBlocker quiet(chooser);
                const int entry = chooser->findData(s.LlistaActual);
                if (entry >= 0)
                    chooser->setCurrentIndex(entry);
                else if (chooser->isEditable())
                    chooser->setEditText(session_->titol());
            }
            model_->expectRows(session_->list().qsos.value_or(0));
            model_->setSource(session_->db(), session_->logSql(), session_->logParams(), false);
            if (model_->count() == 0)
                NouQSO(*session_, *model_);
            // After the first QSO, which is the next one sent while nothing is logged into it.
            showNextSerial();
            showOpeningTotals();
            // Credits cleared change values, not which QSOs are listed nor their order.
            if (session_->clearAutomaticMultipliers())
                model_->reread();
            picture2_->move(0, 0);
            frame2_->setVisible(session_->contest().tipusDeControls == 1);
            if (mainWindow() && narrowScreen(this))
                for (int panel = 2; panel <= 5; ++panel)
                    if (QLabel* p = mainWindow()->statusPanel(panel))
                        p->setEnabled(true);
            // The first line typed logs a new QSO, never over a stored one.
            goToNewQso();
            PosarTitol();
        }
        // In both views the call button keys the transmitter: only with a
        // message to send is it enabled.
        const std::optional<station::VoiceKeyerRow> keyer = station::voiceKeyer();
        command3_->setEnabled(keyer && !keyer->fitxerSo1.isEmpty());
        if (keyer)
            text2_->setText(keyer->demora.toString());
    } catch (...) {
        giveBackMainWindow();
        throw;
    }
    loaded_ = true;
    LogEntry::install(*this);
    LogToolbar::install(*this);
    listswitch::install(*this);
    realtime::install(*this);
    for (const Extension& extend : extensions())
        extend(*this);
    timer1_->start();
}

void LogWindow::addExtension(Extension extension)
{
    extensions().push_back(std::move(extension));
}

void LogWindow::loadSearchView()
{
    searchview::Consulta(*this);
}

void LogWindow::holdSerial(bool opening)
{
    // Without a held serial the next QSO is numbered when written, as an earlier release numbers it.
    tryWrite(this, QStringLiteral("No se ha podido reservar el número del próximo QSO."),
             QStringLiteral("No s'ha pogut reservar el número del proper QSO."), [&] {
                 if (opening)
                     session_->holdSerialOnOpening();
                 else
                     session_->holdSerial();
             });
}

void LogWindow::joinList()
{
    // The log works without its presence row; the next opening makes it.
    tryWrite(this, QStringLiteral("No se ha podido registrar al operador en la red ni borrar sus mensajes del chat."),
             QStringLiteral("No s'ha pogut registrar l'operador a la xarxa ni esborrar els seus missatges del xat."),
             [&] { station::registerOperator(state().UsuariXarxa, state().LlistaActual); });
    const bool atNewQso = isNewQsoRow(currentRow());
    holdSerial(true);
    // The hold says whether the list's blank first QSO is this station's
    // to log into or another's, which this one leaves to it.
    if (atNewQso)
        goToNewQso();
    showNextSerial();
}

void LogWindow::showNextSerial()
{
    if (session_->contest().tipusDeControls != 1 || model_->count() == 0)
        return;
    // A line typed and not yet stored is the next QSO sent, whatever
    // number was written meanwhile.
    if (LogEntry* entry = LogEntry::of(*this); entry && entry->showTypedSerial(true))
        return;
    const int last = model_->count() - 1;
    if (const std::optional<qint64> held = session_->heldSerial())
        label(20)->setText(nextSentSerial(*held - 1));
    else if (newQsoRow() == last)
        label(20)->setText(model_->text(last, QStringLiteral("CONTROL ENVIAT")));
    else if (const std::optional<QString> next = LogSession::nextSerial(model_->value(last, QStringLiteral("CONTROL ENVIAT"))))
        label(20)->setText(*next);
}

void LogWindow::finishOpening()
{
    if (ready_ || !loaded_ || closed_)
        return;
    timer1_->stop();
    ProgramState& s = state();
    const int row = currentRow();

    const Database db = searchView_ ? Database::open(QStringLiteral("Contest.mdb")) : session_->db();
    if (!searchView_)
        tryWrite(this, QStringLiteral("No se ha podido preparar la disposición de las columnas del log."),
                 QStringLiteral("No s'ha pogut preparar la disposició de les columnes del log."),
                 [&] { ColumnLayout::ensureDxccRow(db); });
    QList<GridColumn> columns = model_->columns();
    codes_ = ColumnLayout::apply(
        ColumnLayout::rows(db, searchView_ ? ColumnLayout::SearchTable : ColumnLayout::LogTable), columns);
    model_->setColumns(columns);
    layoutApplied_ = true;
    if (!searchView_) {
        setUpMultiplierColumn();
        const int points = model_->columnOf(QStringLiteral("PUNTS"));
        if (points >= 0) {
            GridColumn c = model_->column(points);
            c.locked = session_->contest().metodePuntuacio != 3;
            model_->setColumn(points, c);
        }
    }
    applyColumnsToView();

    if (searchView_) {
        check1_->hide();
        picture4_->hide();
        picture3_->hide();
        label(1)->setText(QStringLiteral("QSOs ") + s.DescripcioFiltre);
        if (narrowScreen(this)) {
            grid_->resize(px(11750), px(6300));
            label(1)->resize(px(11750), label(1)->height());
        } else {
            // On a low screen the window is lower than this grid's designed height.
            grid_->resize(px(14900), qMin(px(8900), picture10_->height() - grid_->y()));
        }
        grid_->raise();
    } else {
        setUpScorePanels();
        loadMap();
        PosarPart();
    }

    text1_->hide();
    grid_->show();
    grid_->setFocus();
    const int call = model_->columnOf(QStringLiteral("INDICATIU"));
    if (call >= 0 && model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(row >= 0 ? row : 0, call));

    if (s.GravarRetols)
        tryWrite(this, QStringLiteral("No se han podido anotar los textos de la ventana del log para su traducción."),
                 QStringLiteral("No s'han pogut anotar els textos de la finestra del log per a la seva traducció."),
                 [&] { RegistrarRetols(this); });
    TraduirFormulari(this);
    fitHeadings();

    if (!searchView_) {
        refreshFigures();
        // The number shown while the question is up is read on air: it is
        // the one held for this station's next QSO.
        joinList();
        offerRealTime();
        const int list = s.LlistaActual;
        resumeAfterCrash();
        if (s.LlistaActual != list)
            joinList();
    }
    ready_ = true;
    if (countingFigures())
        figuresCheck().start(session_->db(), session_->idLlista());
    emit opened();
    // Figures the opening counted in whole need no check.
    if (!searchView_ && countedList_ != session_->idLlista())
        QTimer::singleShot(kFiguresCheckMs, this, &LogWindow::checkKeptFigures);
}

void LogWindow::checkKeptFigures()
{
    if (!session_)
        return;
    figuresCheck().start(session_->db(), session_->idLlista());
}

FiguresCheck& LogWindow::figuresCheck()
{
    if (!figuresCheck_) {
        figuresCheck_ = std::make_unique<FiguresCheck>();
        connect(figuresCheck_.get(), &FiguresCheck::putRight, this, [this](int idLlista) {
            if (session_ && session_->idLlista() == idLlista && !countingFigures())
                refreshTotalsAndFigures();
        });
        connect(figuresCheck_.get(), &FiguresCheck::ended, this, &LogWindow::figuresCounted);
    }
    return *figuresCheck_;
}

void LogWindow::showOpeningTotals()
{
    session_->setCountingFigures(session_->figuresToCount());
    if (!countingFigures()) {
        showTotals(session_->openingTotals());
        return;
    }
    // A whole count takes about a second at 200,000 QSOs: the window is in
    // use meanwhile, and a QSO written before it ends counts them itself.
    const QString counting = state().Idioma == 1 ? QStringLiteral("comptant…") : QStringLiteral("contando…");
    for (int n : {2, 3, 4, 8, 9, 10, 16, 17, 18, 26})
        label(n)->setText(counting);
    label(19)->clear();
    countedList_ = session_->idLlista();
    // An opening's own writes come first: the count's turns would hold them.
    if (ready_)
        figuresCheck().start(session_->db(), session_->idLlista());
}

void LogWindow::figuresCounted(int idLlista)
{
    if (!countingFigures() || session_->idLlista() != idLlista)
        return;
    session_->setCountingFigures(false);
    // Kept by the count, read here; where it could not keep them (the file
    // held or changing throughout), counted here as an opening counted them.
    try {
        showTotals(session_->openingTotals());
    } catch (const DbError&) {
        refreshTotals();
    }
    try {
        refreshFigures();
        if (LogEntry* entry = LogEntry::of(*this))
            entry->MarcarGrids();
    } catch (const DbError&) {
        // Held past the wait: the next change of a QSO shows them.
    }
}

void LogWindow::setUpMultiplierColumn()
{
    const int mult = model_->columnOf(QStringLiteral("MULTIPLICADORS"));
    if (session_->contest().tipusMultiplicadors == 3) {
        if (mult >= 0) {
            setColumnVisible(QStringLiteral("MULTIPLICADORS"), true);
            return;
        }
        int at = model_->columnOf(QStringLiteral("PUNTS"));
        if (at < 0)
            at = model_->columnCount();
        GridColumn c;
        c.dataField = QStringLiteral("Multiplicadors");
        c.caption = QStringLiteral("Mult.");
        c.width = 575;
        c.visible = true;
        c.alignment = 1;
        model_->insertGridColumn(at, c);
    } else if (mult >= 0) {
        setColumnVisible(QStringLiteral("MULTIPLICADORS"), false);
    }
}

void LogWindow::setUpScorePanels()
{
    const ContestRules& rules = session_->contest();
    for (int n = 2; n <= 7; ++n)
        label(n)->show();
    const bool twoPart = rules.isTwoPartList(session_->list().mode);
    // The second panel shows whatever second score the list keeps: the
    // second part of a two-part list or the regional score of contest 10.
    const bool second = twoPart || rules.hasRegionalScore();
    for (int n : {8, 9, 10, 39, 40, 41})
        label(n)->setVisible(second);
    for (int n : {22, 23})
        label(n)->setVisible(twoPart);
    // A second score takes a second line, which the grid gives up.
    const int lines = second ? 2 : 1;
    const int grow = lines * kScoreLine + 4 - scorePanel_->height();
    if (grow != 0) {
        scorePanel_->setGeometry(scorePanel_->x(), scorePanel_->y() - grow, scorePanel_->width(),
                                 scorePanel_->height() + grow);
        grid_->resize(grid_->width(), grid_->height() - grow);
        picture7_->move(picture7_->x(), picture7_->y() - grow);
    }
    if (twoPart)
        setColumnVisible(QStringLiteral("PERIODE"), true);

    QAction* taclog = mainWindow() ? MainWindow::button(mainWindow()->logToolBar(), QStringLiteral("TACLOG")) : nullptr;
    if (rules.codiPredefinit == 39) {
        if (taclog)
            taclog->setVisible(false);
    } else {
        for (int n : {5, 6, 7})
            label(n)->move(label(n - 3)->x() - px(1700), label(n)->y());
        if (taclog) {
            taclog->setVisible(true);
            taclog->setEnabled(true);
            taclog->setChecked(false);
        }
    }
    if (rules.codiPredefinit == 22 && taclog)
        taclog->setVisible(false);
}

void LogWindow::loadMap()
{
    if (!ProgramFolder::exists(QStringLiteral("QTHS.GIF"))) {
        say(this, MsgIcon::Exclamation, QStringLiteral("Falta el archivo QTHS.GIF. No se mostrará el mapa"),
            QStringLiteral("Falta el fitxer QTHS.GIF. No es mostrarà el mapa"), QStringLiteral("!!!!!!!!!"),
            QStringLiteral("!!!!!!!!!"));
        return;
    }
    const QImage map = readInputImage(ProgramFolder::file(QStringLiteral("qths.GIF")));
    picture1_->setImage(map.convertToFormat(QImage::Format_RGB32));
    picture2_->setImage(picture1_->image);
    placeMap();
    if (const std::optional<int> group = session_->templateGroup()) {
        const bool spanish = *group == 1 || *group == 2;
        hScroll1_->setValue(spanish ? 11 : 13);
        vScroll1_->setValue(spanish ? 17 : 15);
    }
}

void LogWindow::offerRealTime()
{
    const QDate today = QDate::currentDate();
    if (today < session_->firstDay() || today > session_->lastDay())
        return;
    const QString es = QStringLiteral("¿Trabajar en tiempo real?");
    const QString ca = QStringLiteral("Treballar en temps real?");
    if (ask(this, es, ca, es, ca))
        check1_->click();
    else
        grid_->setFocus();
}

void LogWindow::resumeAfterCrash()
{
    ProgramState& s = state();
    if (s.LlistaRecuperada <= 0)
        return;
    if (s.LlistaRecuperada != s.LlistaActual && mainWindow()) {
        QComboBox* chooser = mainWindow()->logChooser();
        for (int i = 0; i < chooser->count(); ++i) {
            if (chooser->itemData(i).toInt() != s.LlistaRecuperada)
                continue;
            model_->storeRow();
            model_->requery();
            chooser->setCurrentIndex(i);
            emit chooser->activated(i);  // the chooser's own handler switches the list
            goToNewQso();
            break;
        }
    }
    s.LlistaRecuperada = 0;
}

void LogWindow::applyColumnsToView()
{
    const QList<GridColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c) {
        grid_->setColumnHidden(c, !columns.at(c).visible);
        if (columns.at(c).visible)
            grid_->setColumnWidth(c, qMax(px(columns.at(c).width), 4));
    }
}

void LogWindow::fitHeadings()
{
    // A stored width never cuts the heading of the language shown.
    QHeaderView* header = grid_->horizontalHeader();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (grid_->isColumnHidden(c))
            continue;
        const QString heading = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int need = header->fontMetrics().horizontalAdvance(heading) + margin;
        if (grid_->columnWidth(c) < need)
            grid_->setColumnWidth(c, need);
    }
}

void LogWindow::readColumnWidths()
{
    // The operator may have widened or narrowed columns.
    QList<GridColumn> columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).visible && !grid_->isColumnHidden(c))
            columns[c].width = grid_->columnWidth(c) * kTwipsPerPixel;
    model_->setColumns(columns);
}

void LogWindow::setColumnVisible(const QString& field, bool visible)
{
    const int c = model_->columnOf(field);
    if (c < 0)
        return;
    GridColumn g = model_->column(c);
    g.visible = visible;
    model_->setColumn(c, g);
    grid_->setColumnHidden(c, !visible);
    if (visible)
        grid_->setColumnWidth(c, qMax(px(g.width), 4));
}

int LogWindow::currentRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int LogWindow::newQsoRow() const
{
    if (model_->readOnly())
        return -1;
    if (model_->count() == 0 || !firstRowBlank())
        return model_->count();
    // The list's first QSO, not yet worked, is the next QSO of the station
    // holding its number; another station's next QSO is a row of its own,
    // numbered as it shows.
    if (const std::optional<qint64> held = heldSerialAtAGlance())
        return *held == model_->storedValue(0, QStringLiteral("NUM QSO")).toLongLong() ? 0 : model_->count();
    return model_->count() == 1 ? 0 : model_->count();
}

bool LogWindow::firstRowBlank() const
{
    const qint64 id = model_->id(0);
    try {
        // Asked at every key: one look at a file another station holds.
        std::optional<Database::Patience> once;
        if (session_ && firstRowRead_.first == id)
            once.emplace(session_->db(), Database::kOneLookMs);
        firstRowRead_ = {id, isBlankRow(*model_, 0)};
    } catch (const DbError& e) {
        // Forgotten since, while another station holds the file: as last read.
        if (!e.heldByAnother() || firstRowRead_.first != id)
            throw;
    }
    return firstRowRead_.second;
}

std::optional<qint64> LogWindow::heldSerialAtAGlance() const
{
    // How long a look that found the file held stands for the next ones.
    constexpr qint64 kHeldLookAgainMs = 250;
    if (!session_)
        return std::nullopt;
    // Asked at every key: while another station holds the file, the number
    // as last read rather than a wait (and a failure) at each, and a look
    // again only now and then.
    const bool lookedLately = heldLookFailed_.isValid() && heldLookFailed_.elapsed() < kHeldLookAgainMs;
    if (!lookedLately) {
        try {
            const Database::Patience once(session_->db(), Database::kOneLookMs);
            heldRead_ = session_->heldSerial();
            heldReadOn_ = session_->idLlista();
            heldLookFailed_.invalidate();
        } catch (const DbError& e) {
            if (!e.heldByAnother())
                throw;
            heldLookFailed_.start();
        }
    }
    if (heldReadOn_ != session_->idLlista())
        return std::nullopt;
    return heldRead_;
}

bool LogWindow::isNewQsoRow(int row) const
{
    return model_->isNewRowLine(row) || (row >= 0 && row == newQsoRow());
}

void LogWindow::goToNewQso()
{
    const int row = newQsoRow();
    if (row >= 0 && model_->columnCount() > 0)
        grid_->setCurrentIndex(model_->index(row, qMax(0, model_->columnOf(QStringLiteral("INDICATIU")))));
}

bool LogWindow::refreshTotals()
{
    // While the figures are counted the panels wait for the count.
    if (!session_ || countingFigures())
        return true;
    try {
        showTotals(session_->totals().refresh());
        return true;
    } catch (const DbError&) {
        // Another station holds the file past the wait, or the disk is full:
        // the change of the QSOs stands, and the list's record takes the
        // totals at the next refresh, which still finds them changed. The
        // panel shows them now when the file can be read.
        try {
            showTotals(session_->totals().compute());
        } catch (const DbError&) {
        }
        return false;
    }
}

void LogWindow::showTotals(const LiveTotals& t)
{
    label(2)->setText(formatNumber(double(t.main.points), u"#,##0"));
    label(3)->setText(QString::number(t.main.multipliers));
    label(4)->setText(formatNumber(double(t.main.finalScore), u"#,##0"));
    if (t.second) {
        label(10)->setText(formatNumber(double(t.second->points), u"#,##0"));
        label(9)->setText(QString::number(t.second->multipliers));
        label(8)->setText(formatNumber(double(t.second->finalScore), u"#,##0"));
    }
}

bool LogWindow::refreshTotalsAndFigures()
{
    if (!session_ || countingFigures())
        return true;
    return showPanels(session_->readPanels());
}

bool LogWindow::showPanels(std::optional<LogSession::Panels> read)
{
    if (!session_ || countingFigures())
        return true;
    if (!read) {
        const bool stored = refreshTotals();
        refreshFigures();
        return stored;
    }
    session_->storePanels(*read);
    showTotals(read->totals);
    showFigures(read->figures);
    return read->stored;
}

void LogWindow::refreshFigures()
{
    if (!session_ || countingFigures())
        return;
    showFigures(session_->figures());
}

void LogWindow::showFigures(const DistanceFigures& f)
{
    const std::optional<BestDx> best = f.MillorDX();
    label(17)->setText(best ? best->indicatiu : QString());
    label(19)->setText(best ? best->qthLocator + QStringLiteral(", ") + formatNumber(double(best->qrb), u"#,##0")
                                  + QStringLiteral(" Kms.")
                            : QString());
    label(16)->setText(formatNumber(f.MitjaQSO(), u"#,##0"));
    label(18)->setText(QString::number(f.QuinsQTHs()));
    label(26)->setText(QString::number(f.QuinsDXCC()));
}

void LogWindow::PosarTitol()
{
    if (searchView_ || !session_)
        return;
    const int row = currentRow();
    std::optional<LogSession::Title> t;
    if (row >= 0)
        t = session_->title(model_->value(row, QStringLiteral("PERIODE")));
    const bool anotherList = titledList_ != session_->idLlista();
    if (!t && anotherList)
        t = session_->listTitle();
    if (!t)
        return;
    titol_ = t->text;
    if (label(1)->text() != titol_ || anotherList) {
        label(1)->setText(titol_);
        label(64)->setText(t->band);
    }
    titledList_ = session_->idLlista();
    state().GridPropi = t->gridPropi;
}

void LogWindow::PosarPart()
{
    if (!session_)
        return;
    const int parts = session_->partCount();
    if (parts > 0)
        setColumnVisible(QStringLiteral("PERIODE"), parts >= 2);
}

QImage& LogWindow::cleanMap()
{
    return picture1_->image;
}

QImage& LogWindow::shownMap()
{
    return picture2_->image;
}

void LogWindow::updateMap()
{
    picture2_->update();
}

void LogWindow::placeMap()
{
    // The frame takes the page's room, up to the map's own size: the map is
    // shown pixel for pixel, its squares where the marks are drawn.
    constexpr int margin = 6;
    const QWidget* page = mapPanel_->parentWidget();
    QSize frame(page->width() - 2 * margin - vScroll1_->sizeHint().width(),
                page->height() - 2 * margin - hScroll1_->sizeHint().height());
    if (!picture1_->image.isNull())
        frame = frame.boundedTo(picture1_->image.size());
    frame = frame.expandedTo(QSize(1, 1));
    mapPanel_->setGeometry(margin, margin, frame.width(), frame.height());
    vScroll1_->setGeometry(margin + frame.width(), margin, vScroll1_->sizeHint().width(), frame.height());
    hScroll1_->setGeometry(margin, margin + frame.height(), frame.width(), hScroll1_->sizeHint().height());
    panMap();
}

void LogWindow::panMap()
{
    // Each step of a scroll bar moves the map 200 twips; the last steps stop
    // at the map's edge, which a frame wider than the map's rest would pass.
    const int right = qMax(0, picture2_->width() - mapPanel_->width());
    const int bottom = qMax(0, picture2_->height() - mapPanel_->height());
    picture2_->move(-qMin(px(200 * hScroll1_->value()), right), -qMin(px(200 * vScroll1_->value()), bottom));
}

void LogWindow::Esborrar()
{
    if (model_->readOnly() || model_->count() == 0)
        return;
    // Only a row this station made, and only while it is still empty:
    // another station may stand on it, or have logged into it meanwhile.
    session_->db().transaction([&] {
        const int last = model_->count() - 1;
        if (model_->madeHere(model_->id(last))
            && dropEmptyLastQso(session_->db(), session_->contest(), session_->idLlista(),
                                [&](qint64 id) { return id == model_->id(last); }))
            model_->forgetRow(last);
    });
}

void LogWindow::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    try {
        // The bound grid writes a row when the operator leaves it.
        const int editing = model_->editingRow();
        if (editing >= 0 && (!current.isValid() || current.row() != editing))
            model_->storeRow();
    } catch (const RowChanged& e) {
        // Another station changed or deleted that QSO: nothing was written,
        // and the list is read again once the grid has moved.
        model_->cancelRow();
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    model_->readChanges();
                } catch (const DbError&) {
                }
            },
            Qt::QueuedConnection);
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    emit currentCellChanged(previous.isValid() ? previous.row() : -1, previous.isValid() ? previous.column() : -1);
}

void LogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->move(0, 0);
        // Under the main window's bars of a low screen the whole window
        // must be in sight without being moved.
        if (QWidget* room = frame->parentWidget()) {
            const QSize fit = frame->sizeHint().boundedTo(room->size()).expandedTo(frame->minimumSizeHint());
            if (fit != frame->size())
                frame->resize(fit);
        }
    }
}

QSize LogWindow::sizeHint() const
{
    return kDesigned;
}

void LogWindow::closeEvent(QCloseEvent* event)
{
    // Keys typed at a box live only in the key path: closing now would drop
    // them unseen. They come back where the operator types, and he decides.
    if (LogEntry* entry = LogEntry::of(*this); loaded_ && !closed_ && entry && entry->keys()->boxesTypedAt() > 0) {
        entry->keys()->giveBackNow();
        event->ignore();
        return;
    }
    if (loaded_ && !closed_) {
        try {
            closeLog();
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    }
    event->accept();
}

void LogWindow::closeLog(bool tell)
{
    if (LogEntry* entry = LogEntry::of(*this); entry && entry->writes())
        entry->writes()->finishNow();
    closed_ = true;
    timer1_->stop();
    ProgramState& s = state();
    struct GiveBack {
        LogWindow* w;
        ~GiveBack()
        {
            w->giveBackMainWindow();
            ProgramState& st = state();
            st.ModeVista.clear();
            st.FiltreQSOs = QsoFilter();
            st.DescripcioFiltre.clear();
        }
    } giveBack{this};

    // Each write goes on its own, so one that fails leaves the others done.
    const auto write = [&](const QString& es, const QString& ca, const auto& body) {
        try {
            body();
        } catch (const DbError& e) {
            // A window destroyed without closing has nobody left to tell.
            if (tell)
                tellWriteFailure(this, e, es, ca);
        }
    };
    std::optional<int> repeatDelay;
    if (!searchView_) {
        // A row being typed is written, as the bound grid does when its window goes.
        if (model_->editingRow() >= 0)
            write(QStringLiteral("No se ha podido guardar el QSO."), QStringLiteral("No s'ha pogut desar el QSO."),
                  [&] { session_->db().transaction([&] { model_->storeRow(); }); });
        grid_->hide();
        write(QStringLiteral("No se ha podido borrar la fila vacía del final del log."),
              QStringLiteral("No s'ha pogut esborrar la fila buida del final del log."), [&] {
                  Esborrar();
                  dropOwnFirstQso(*session_, [this](qint64 id) { return model_->madeHere(id); });
              });
        bool number = false;
        const int delay = text2_->text().trimmed().toInt(&number);
        if (number)
            repeatDelay = delay;
    }
    // A layout that never reached the grid is not written over the stored one.
    if (layoutApplied_ && (searchView_ || session_->contest().codiPredefinit != 10)) {
        readColumnWidths();
        write(QStringLiteral("No se ha podido guardar la disposición de las columnas del log."),
              QStringLiteral("No s'ha pogut desar la disposició de les columnes del log."), [&] {
                  const Database db = searchView_ ? Database::open(QStringLiteral("Contest.mdb")) : session_->db();
                  ColumnLayout::store(db, searchView_ ? ColumnLayout::SearchTable : ColumnLayout::LogTable,
                                      model_->columns());
              });
    }
    if (session_)
        write(QStringLiteral("No se ha podido guardar la puntuación de la lista."),
              QStringLiteral("No s'ha pogut desar la puntuació de la llista."),
              [&] { session_->db().transaction([&] { session_->totals().GravarPuntsLlista([this](qint64 id) { return model_->madeHere(id); }); }); });
    CrashMarker::remove();
    if (session_)
        releaseSerial(*session_);
    write(QStringLiteral("No se ha podido dar de baja al operador en la red ni guardar la demora del manipulador de voz."),
          QStringLiteral("No s'ha pogut donar de baixa l'operador a la xarxa ni desar la demora del manipulador de veu."),
          [&] { station::leave(s.UsuariXarxa, repeatDelay); });
}

void registerLogWindow()
{
    setKeptTypingReader(&CrashMarker::keptTyping);
    MainWindow::registerWindow(LogWindow::Name, []() -> QWidget* {
        // Another station may hold the file longer than one wait (a recount,
        // a list of changes): the log opens once it is free, rather than
        // fail under an operator already typing his first QSO.
        const qint64 since = QDateTime::currentMSecsSinceEpoch();
        std::optional<BusyCursor> busy;
        for (;;) {
            auto* w = new LogWindow;
            try {
                w->load();
                return w;
            } catch (const DbError& e) {
                delete w;
                if (e.heldByAnother() && QDateTime::currentMSecsSinceEpoch() - since < kOpeningPatienceMs) {
                    // Seen to wait, not hung.
                    if (!busy)
                        busy.emplace();
                    continue;
                }
                busy.reset();
                sayAsIs(MainWindow::instance(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
                return nullptr;
            }
        }
    });
}

LogWindow* openLogWindow()
{
    if (!MainWindow::instance())
        return nullptr;
    return qobject_cast<LogWindow*>(MainWindow::instance()->showWindow(LogWindow::Name));
}

}  // namespace kx
