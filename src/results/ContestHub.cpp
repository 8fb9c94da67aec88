#include "results/ContestHub.h"

#include "log/LogWindow.h"
#include "results/Selection.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr int kTotalsIndex = 99;
// Generic rows stand 315 twips apart; the band groups add theirs 300 apart.
constexpr int kPitch = 315;
constexpr int kGroupPitch = 300;

int px(int twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

// The five columns of the results table, in twips from the frame's left:
// where each starts and how wide it is as designed, and its heading.
struct Column {
    const char* array;    // the cells' control array
    int left, width;
    const char* heading;  // LabelN and its caption
    const char* caption;
    int headingLeft;
    bool right;           // numbers stand at the right edge
};

const Column kColumns[5] = {
    {"Label2", 225, 2700, "Label3", "Log", 225, false},
    {"Label9", 2970, 645, "Label4", "QSOs", 3060, true},
    {"Label13", 3825, 1050, "Label5", "Puntos", 3960, true},
    {"Label14", 4860, 780, "Label6", "Mult.", 4950, true},
    {"Label15", 5850, 1095, "Label7", "Puntuación", 5880, true},
};

const QColor kBlue(0, 0, 255);

struct ButtonSpec {
    const char* key;
    const char* caption;
    const char* icon;
    QStyle::StandardPixmap fallback;
    bool separatorBefore;
};

const ButtonSpec kButtons[] = {
    {"LOGS", "Logs de QSOs  ", "accessories-text-editor", QStyle::SP_FileDialogDetailedView, false},
    {"IMPRIMIR", "Imprimir logs  ", "document-print", QStyle::SP_DialogSaveButton, false},
    {"ETIS", "Etiquetas para QSLs  ", "x-office-address-book", QStyle::SP_FileDialogListView, false},
    {"DOSSIER", " Dossier / Web / E-mail   ", "internet-web-browser", QStyle::SP_DriveNetIcon, false},
    {"EXPORTAR", "Exportar / Envío por e-mail   ", "mail-send", QStyle::SP_ArrowRight, true},
    {"SALIR", "Salir  ", "system-log-out", QStyle::SP_DialogCloseButton, true},
};

QFont cellFont(bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(9);
    f.setBold(bold);
    return f;
}

QFrame* hLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

MainWindow* mainWindow()
{
    return MainWindow::instance();
}

// The action that holds a widget of a toolbar (the log chooser, its caption).
QAction* actionFor(QToolBar* bar, QWidget* w)
{
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == w)
            return a;
    return nullptr;
}

const ResultCell& cellOf(const ResultRow& row, int column)
{
    const ResultCell* cells[5] = {&row.title, &row.qsos, &row.points, &row.multipliers, &row.finalScore};
    return *cells[column];
}

}  // namespace

ContestHub::ContestHub(QWidget* parent) : QWidget(parent)
{
    setObjectName(ContestHubName);
    setWindowTitle(QStringLiteral("Seleccionar log"));
    build();
}

void ContestHub::build()
{
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);  // the contest's name as typed, never markup
    label1_->setAlignment(Qt::AlignCenter);
    QFont bold = label1_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    label1_->setFont(bold);
    QPalette blue = label1_->palette();
    blue.setColor(QPalette::WindowText, kBlue);
    label1_->setPalette(blue);

    frame1_ = new QGroupBox(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));

    toolbar1_ = new QToolBar(frame1_);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setOrientation(Qt::Vertical);
    toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar1_->setIconSize(QSize(32, 32));
    toolbar1_->setMovable(false);
    toolbar1_->setFloatable(false);
    for (const ButtonSpec& b : kButtons) {
        if (b.separatorBefore)
            toolbar1_->addSeparator();
        const QString key = QString::fromLatin1(b.key);
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(b.icon));
        if (icon.isNull())
            icon = style()->standardIcon(b.fallback);
        auto* a = new QAction(icon, QString::fromUtf8(b.caption), toolbar1_);
        a->setObjectName(key);
        a->setData(key);
        toolbar1_->addAction(a);
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }

    tabReachesToolBar(toolbar1_);
    onEscape(this, [this] { button(QStringLiteral("SALIR"))->trigger(); });

    frame2_ = new QGroupBox(QStringLiteral("Resultados"), frame1_);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    area_ = new QScrollArea(frame2_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(false);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);
    // Tab leads to the results to scroll them by keys.
    outlinedWhileFocused(area_);
    sheet_ = new QWidget;
    sheet_->setAutoFillBackground(false);
    area_->setWidget(sheet_);

    for (int c = 0; c < 5; ++c) {
        auto* h = new QLabel(QString::fromUtf8(kColumns[c].caption), sheet_);
        h->setObjectName(QString::fromLatin1(kColumns[c].heading));
        h->setFont(cellFont(true));
        h->setAlignment((kColumns[c].right && c > 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        headings_[c] = h;
    }
    line1_ = hLine(sheet_);
    line1_->setObjectName(QStringLiteral("Line1"));
    line2_ = hLine(sheet_);
    line2_->setObjectName(QStringLiteral("Line2"));
    totals_ = makeRow(kTotalsIndex, sheet_);
    totals_.cell[0]->setText(QStringLiteral("TOTAL"));
    for (QLabel* l : totals_.cell)
        l->setFont(cellFont(true));

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(100);
    connect(timer1_, &QTimer::timeout, this, &ContestHub::timerTick);
    // As often as the stations look for each other's QSOs.
    listsTimer_ = new QTimer(this);
    listsTimer_->setObjectName(QStringLiteral("ListsTimer"));
    listsTimer_->setInterval(3000);
    connect(listsTimer_, &QTimer::timeout, this, &ContestHub::offerListsOfOthers);
}

ContestHub::RowCells ContestHub::makeRow(int index, QWidget* parent)
{
    RowCells r;
    for (int c = 0; c < 5; ++c) {
        auto* l = new QLabel(parent);
        setArrayMember(l, QString::fromLatin1(kColumns[c].array), index);
        l->setTextFormat(Qt::PlainText);
        l->setFont(cellFont(false));
        // Text at the top of its cell, as the design had it: a group's line
        // runs through the empty foot of the row above.
        l->setAlignment((kColumns[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        r.cell[c] = l;
    }
    if (index != kTotalsIndex) {
        r.line = hLine(parent);
        // Control-array members carry the design element's name; element 0 of
        // Line3 is the hidden model and is never shown.
        setArrayMember(r.line, QStringLiteral("Line3"), index + 1);
        r.line->hide();
    }
    return r;
}

QAction* ContestHub::button(const QString& key) const
{
    return toolbar1_->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

void ContestHub::load()
{
    ProgramState& s = state();
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    contest_ = HubContest::load(db, s.ConcursActual);
    lists_ = activeLists(db, s.ConcursActual);
    fillLogChooser();
    // Captions are recorded before the contest's name goes in, so that a
    // name is never taken for a caption to translate.
    label1_->clear();
    applyWindowTexts(this);
    label1_->setText(contest_.denominacio);
    table_ = ResultsTable();
    loaded_ = true;
    layOut(0, kPitch, false);
    timer1_->start();
    listsTimer_->start();
}

void ContestHub::reopen()
{
    try {
        load();
    } catch (const DbError& e) {
        giveUp(e);
        return;
    }
    activate();
}

void ContestHub::fillLogChooser()
{
    MainWindow* m = mainWindow();
    if (!m)
        return;
    QComboBox* chooser = m->logChooser();
    {
        // Filling the chooser is not choosing a list: the list chosen stays.
        const QSignalBlocker quiet(chooser);
        const QVariant chosen = chooser->currentData();
        chooser->clear();
        for (const HubList& l : lists_)
            chooser->addItem(l.titol, l.idLlista);
        if (const int at = chooser->findData(chosen); at >= 0)
            chooser->setCurrentIndex(at);
    }
    // A contest without active lists leaves no other contest's lists behind.
    const bool several = lists_.size() > 1;
    for (QWidget* w : {static_cast<QWidget*>(chooser), static_cast<QWidget*>(m->logCaption())}) {
        if (QAction* a = actionFor(m->logToolBar(), w))
            a->setVisible(several);
        else
            w->setVisible(several);
    }
}

void ContestHub::offerListsOfOthers()
{
    if (!loaded_)
        return;
    QList<HubList> now;
    try {
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        // A look, not a wait: held, the window would stall at every look.
        const Database::Patience once(db, Database::kOneLookMs);
        now = activeLists(db, contest_.numContest);
    } catch (const DbError&) {
        return;  // a busy or unreachable share: the next look tries again
    }
    const auto ids = [](const QList<HubList>& lists) {
        QList<int> out;
        for (const HubList& l : lists)
            out << l.idLlista;
        return out;
    };
    if (ids(now) == ids(lists_))
        return;
    lists_ = now;
    fillLogChooser();
}

void ContestHub::activate()
{
    if (!loaded_ || activating_)
        return;
    activating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{activating_};

    ProgramState& s = state();
    try {
        // The hub always stands for the current contest, also when it was
        // left open on another one.
        if (s.ConcursActual != contest_.numContest)
            load();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && (sub->isMinimized() || sub->isMaximized()))
            sub->showNormal();
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        contest_ = HubContest::load(db, contest_.numContest);
        lists_ = readAgain(db, lists_);
    } catch (const DbError& e) {
        giveUp(e);
        return;
    }
    table_ = contestResults(contest_, lists_, s.Idioma);
    if (table_.currentList)
        s.LlistaActual = *table_.currentList;
    showResults(table_);
}

void ContestHub::giveUp(const DbError& e)
{
    // The contest went (deleted from another window) or the database is out
    // of reach: there is nothing left to show.
    sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    QTimer::singleShot(0, this, [this] { MainWindow::closeChild(this); });
}

void ContestHub::showResults(const ResultsTable& t)
{
    while (rows_.size() < t.rows.size())
        rows_.append(makeRow(int(rows_.size()) < kTotalsIndex ? int(rows_.size()) : int(rows_.size()) + 1, sheet_));
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const RowCells& r = rows_.at(i);
        const bool used = i < t.rows.size();
        for (int c = 0; c < 5; ++c) {
            QLabel* l = r.cell[c];
            l->setVisible(used);
            if (!used)
                continue;
            const ResultRow& row = t.rows.at(i);
            const bool total = row.style == ResultRow::Style::GroupTotal;
            const ResultCell& cell = cellOf(row, c);
            l->setText(cell.text);
            l->setVisible(cell.visible);
            l->setFont(cellFont(total));
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, total ? kBlue : palette().color(QPalette::WindowText));
            l->setPalette(p);
        }
        r.line->setVisible(used && t.rows.at(i).style == ResultRow::Style::GroupTotal);
    }

    // The totals row keeps its translated "TOTAL"; the rest is the display's.
    for (int c = 0; c < 5; ++c) {
        const ResultCell& cell = cellOf(t.totals, c);
        if (c > 0)
            totals_.cell[c]->setText(cell.text);
        totals_.cell[c]->setVisible(cell.visible);
    }
    QLabel* note = totals_.cell[4];
    note->setFont(cellFont(!t.totalsNote));
    note->setWordWrap(t.totalsNote);
    line2_->setVisible(t.totalsLine);
    headings_[2]->setVisible(t.pointsHeadings);
    headings_[3]->setVisible(t.pointsHeadings);

    const bool bandGroups = !t.totalsLine;
    layOut(int(t.rows.size()), bandGroups ? kGroupPitch : kPitch, bandGroups);
}

void ContestHub::layOut(int rowCount, int pitch, bool bandGroups)
{
    // Columns widen, never narrow, for texts longer than their design, with
    // a blank's room to the column before; the columns to their right move along.
    const int pad = fontMetrics().averageCharWidth() * 2;
    int colLeft[5], colWidth[5];
    int shift = 0;
    for (int c = 0; c < 5; ++c) {
        int need = headings_[c]->isHidden() ? 0 : headings_[c]->sizeHint().width();
        for (int i = 0; i < rowCount && i < rows_.size(); ++i)
            need = qMax(need, rows_.at(i).cell[c]->sizeHint().width() + pad);
        if (c < 3 || !table_.totalsNote)
            need = qMax(need, totals_.cell[c]->sizeHint().width() + pad);
        colLeft[c] = px(kColumns[c].left) + shift;
        colWidth[c] = qMax(px(kColumns[c].width), need);
        shift += colWidth[c] - px(kColumns[c].width);
    }
    const int right = colLeft[4] + colWidth[4];
    const int lineEnd = right + px(45);
    const int rowHeight = px(285);
    const int created = qMax(0, rowCount - 1);
    // Positions count in the frame's twips; the sheet starts below the frame's title.
    const int titleRoom = px(300);
    const auto place = [titleRoom](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(x, y - titleRoom, wd, ht);
    };

    for (int c = 0; c < 5; ++c) {
        QLabel* h = headings_[c];
        const int hw = h->sizeHint().width();
        const int top = px(c == 0 ? 450 : 495);
        if (c > 1)
            place(h, colLeft[c] + colWidth[c] - hw, top, hw, rowHeight);
        else
            place(h, px(kColumns[c].headingLeft) + (colLeft[c] - px(kColumns[c].left)), top, hw, rowHeight);
    }
    place(line1_, px(225), px(855) - 1, lineEnd - px(225), 2);

    int lastTop = px(945);
    for (int i = 0; i < rows_.size(); ++i) {
        const int top = px(945 + i * pitch);
        const bool total = i < table_.rows.size() && table_.rows.at(i).style == ResultRow::Style::GroupTotal;
        // A group total stands a little to the right of the lists above it.
        const int nudge = total ? px(20) : 0;
        for (int c = 0; c < 5; ++c)
            place(rows_.at(i).cell[c], colLeft[c] + (c > 0 ? nudge : 0), top, colWidth[c], rowHeight);
        place(rows_.at(i).line, px(240), top - px(50) - 1, lineEnd - px(240), 2);
        if (i < rowCount)
            lastTop = top;
    }

    const int totalsTop = px(1440 + created * pitch);
    int totalsBottom = totalsTop + rowHeight;
    for (int c = 0; c < 5; ++c)
        place(totals_.cell[c], c == 0 ? px(240) : colLeft[c], totalsTop, colWidth[c], rowHeight);
    if (table_.totalsNote) {
        // A sentence takes the room of the hidden multiplier total as well,
        // and a second line when it needs one.
        QLabel* note = totals_.cell[4];
        const int w = right - colLeft[3] - pad;
        const int h = qMax(rowHeight, note->heightForWidth(w));
        place(note, colLeft[3] + pad, totalsTop, w, h);
        totalsBottom = totalsTop + h;
    }
    place(line2_, px(210), px(1320 + created * pitch) - 1, lineEnd - px(210), 2);

    // The frame fits its rows: each run works its height out anew.
    int frameHeight = qMax(px(1950 + created * pitch), totalsBottom + px(225));
    if (bandGroups)
        frameHeight = rowCount > 0 ? lastTop + px(350) : px(1950 - 500);
    const int frameWidth = qMax(px(7305), right + px(360));

    // The results frame stands right of the toolbar, however wide its captions.
    const QSize tb = toolbar1_->sizeHint();
    toolbar1_->setGeometry(px(180), px(450), tb.width(), tb.height());
    const int frameLeft = qMax(px(3195), px(180) + tb.width() + px(180));

    // The window never outgrows the room it opens in; the table scrolls instead.
    int room = 0;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->height() - qMax(0, sub->height() - height()) - 2;
    else if (const QScreen* screen = this->screen())
        room = screen->availableGeometry().height() - 80;
    const int chrome = px(540) + px(360) + px(135) + px(135);  // above and below the results frame
    int shownHeight = frameHeight;
    if (room > 0 && chrome + shownHeight > room)
        shownHeight = qMax(px(1950), room - chrome);
    const bool scrolls = shownHeight < frameHeight;
    const int barWidth = scrolls ? area_->verticalScrollBar()->sizeHint().width() : 0;

    frame2_->setGeometry(frameLeft, px(360), frameWidth + barWidth, shownHeight);
    sheet_->resize(frameWidth - 4, frameHeight - titleRoom - 2);
    area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area_->setGeometry(2, titleRoom, frameWidth - 4 + barWidth, shownHeight - titleRoom - 2);

    const int frame1Width = qMax(px(10635), frame2_->geometry().right() + 1 + px(135));
    const int frame1Height = std::max({px(5730), px(360) + shownHeight + px(135), px(450) + tb.height() + px(135)});
    frame1_->setGeometry(px(135), px(540), frame1Width, frame1Height);
    label1_->setGeometry(frame1_->x(), px(135), frame1Width, px(330));

    const QSize wanted(frame1_->geometry().right() + 1 + px(135), frame1_->geometry().bottom() + 1 + px(135));
    setMinimumSize(wanted);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && placed_)
        sub->resize(wanted + QSize(qMax(0, sub->width() - width()), qMax(0, sub->height() - height())));
    resize(wanted);
}

void ContestHub::buttonClick(const QString& key)
{
    ProgramState& s = state();
    if (key == QLatin1String("LOGS")) {
        if (lists_.isEmpty()) {
            say(this, MsgIcon::Exclamation, QStringLiteral("Este concurso no tiene ninguna lista activa."),
                QStringLiteral("Aquest concurs no té cap llista activa."), QStringLiteral("Atención"),
                QStringLiteral("Atenció"));
            return;
        }
        const HubList& first = lists_.first();
        s.LlistaActual = first.idLlista;
        s.FactorLlista = float(first.factorMultiplicador);
        PassarQSOs();
        selection::selectList(s, first.idLlista);
        s.ModeTACLog = false;
        if (!MainWindow::hasWindow(LogWindow::Name))
            sayNotAvailable(this);
        else
            openLogWindow();
    } else if (key == QLatin1String("ETIS")) {
        showNamedWindow(QStringLiteral("Etis"));
    } else if (key == QLatin1String("IMPRIMIR")) {
        runDialog(QStringLiteral("Impresos"), this);
    } else if (key == QLatin1String("DOSSIER")) {
        showNamedWindow(QStringLiteral("Dossier"));
    } else if (key == QLatin1String("SALIR")) {
        if (MainWindow* m = mainWindow())
            m->mainToolBar()->setEnabled(true);
        MainWindow::closeChild(this);
    } else if (key == QLatin1String("EXPORTAR")) {
        showNamedWindow(QStringLiteral("Export"));
    }
}

void ContestHub::timerTick()
{
    timer1_->stop();
    if (state().LlistaRecuperada > 0)
        buttonClick(QStringLiteral("LOGS"));
}

void ContestHub::watchActivation()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !sub->mdiArea() || property("kxWatched").toBool())
        return;
    setProperty("kxWatched", true);
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        if (active == sub)
            activate();
    });
}

void ContestHub::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!placed_) {
        placed_ = true;
        watchActivation();
        activate();
        CentrarForm(this);
        return;
    }
    activate();
}

void ContestHub::closeEvent(QCloseEvent* event)
{
    timer1_->stop();
    listsTimer_->stop();
    if (MainWindow* m = mainWindow()) {
        m->mainToolBar()->setEnabled(true);
        // The selector that led here hid the picture; nothing else would
        // show it again before the program starts anew.
        m->showBackgroundAgain();
    }
    event->accept();
}

void registerContestHub()
{
    MainWindow::registerWindow(ContestHubName, []() -> QWidget* {
        auto* hub = new ContestHub;
        try {
            hub->load();
        } catch (const DbError& e) {
            sayAsIs(MainWindow::instance(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            delete hub;
            return nullptr;
        }
        return hub;
    });
}

}  // namespace kx
