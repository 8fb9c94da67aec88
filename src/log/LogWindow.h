#pragma once

#include "log/ColumnLayout.h"
#include "log/LogSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QModelIndex;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableView;
class QTimer;

namespace kx {

class FiguresCheck;
class QsoGridModel;
class MapPicture;

// The log window `LogQSOs`: the QSOs of one list (`LlistaActual` of
// `ConcursActual`) in an editable grid with the list's totals, figures and
// map, or, when `ModeVista` is "Consulta", the QSOs a search found,
// read-only. It reads the program-wide state when it is built, finishes its
// set-up on the first tick of its timer `Timer1`, and tidies up when closed.
// Controls carry the names the rest of the program knows them by
// (`DBGrid1`, `Label1`...).
class LogWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "LogQSOs"

    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    // Opening: the sources, the grid over the QSOs, totals, title. Throws
    // DbError when the contest, the list or a database cannot be read.
    void load();
    // The deferred set-up (`Timer1`'s one tick): layout, panels, map, parts,
    // captions, figures, the real-time offer, crash resumption and the
    // operator's registration. Runs once; later calls do nothing.
    void finishOpening();
    bool ready() const { return ready_; }
    bool isSearchView() const { return searchView_; }

    // The QSOs behind the grid (`QSO`) and the grid itself (`DBGrid1`).
    QsoGridModel* qsos() const { return model_; }
    QTableView* grid() const { return grid_; }
    // The grid's current row, or -1.
    int currentRow() const;
    // Where the next QSO is logged: the new-row line, or the list's first
    // QSO while it is the only one and nothing has been logged into it.
    int newQsoRow() const;
    // `row` stands for the next QSO (the new-row line included).
    bool isNewQsoRow(int row) const;
    // Puts the cursor on the next QSO, in the callsign column.
    void goToNewQso();
    // The list being logged; null in the search view.
    LogSession* session() const { return session_.get(); }
    // Another list of the contest takes the place of the one logged (the
    // list switch rebinds the grid itself).
    void replaceSession(std::unique_ptr<LogSession> session) { session_ = std::move(session); }
    // Holds the next serial of the session's list for this station (letting
    // go of one held in another list); a failure is told, and the next QSO
    // is then numbered when written. On `opening`, numbers a killed run of
    // the station kept for its lines typed at a box are let go.
    void holdSerial(bool opening = false);
    // "Siguiente nº": the serial this station sends next.
    void showNextSerial();
    // The window's label `LabelN` (Label1 title, Label2 to Label10 totals...).
    QLabel* label(int n) const { return labels_.value(n); }
    // `CodisColumna`: the layout code of each grid column.
    const ColumnCodes& CodisColumna() const { return codes_; }

    // Totals: reads the list's kept figures, shows them and keeps its record
    // in step; a file that cannot be written then leaves the record for the
    // next time: false.
    bool refreshTotals();
    // The list's kept figures against a whole count, put right (and shown)
    // where they differ: once the log is open and in use.
    void checkKeptFigures();
    // The panels of a list just opened or switched to: from its kept
    // figures; where the file keeps none right, counted on a thread of their
    // own while the window is in use, shown as being counted until then.
    void showOpeningTotals();
    bool countingFigures() const { return session_ && session_->countingFigures(); }
    void showTotals(const LiveTotals& totals);
    // `MitjaQSO`, `MillorDX`, `QuinsQTHs`, `QuinsDXCC` into the statistics panel.
    void refreshFigures();
    // Both, from one reading of the kept figures; false as refreshTotals().
    bool refreshTotalsAndFigures();
    // The same from panels read already (LogSession::readPanels), the
    // record brought in step here; where none could be read, read now.
    bool showPanels(std::optional<LogSession::Panels> read);
    void showFigures(const DistanceFigures& figures);

    // `PosarTitol`: the heading, band and title for the part of the current
    // row, and `GridPropi`; a heading left from another list gives way to the
    // list's own even where no row gives a part. Does nothing in the search view.
    void PosarTitol();
    // `PosarPart`: the part column is shown exactly for lists of two or more parts.
    void PosarPart();

    // The map: the unmarked picture (`Picture1`) and the shown one (`Picture2`).
    QImage& cleanMap();
    QImage& shownMap();
    void updateMap();

    // `Esborrar`: drops the list's last QSO when it has no callsign.
    void Esborrar();

    // Another subsystem's controls on the window (the station's cluster,
    // recorder and voice keyer): each extension runs as a window loads,
    // before its captions are recorded.
    using Extension = std::function<void(LogWindow&)>;
    static void addExtension(Extension extension);
    // `SSTab1`: the pages of the map, the cluster, the recorder and the chat.
    QTabWidget* tabs() const { return ssTab1_; }
    // The designed size, which the frame gives where it has the room.
    QSize sizeHint() const override;

signals:
    // The deferred set-up has run.
    void opened();
    // The grid's current cell moved, after the row it left was written.
    void currentCellChanged(int previousRow, int previousColumn);
    // F10 started (`CridaActiva` set) or stopped the voice keyer's call.
    void voiceKeyerToggled(bool calling);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QLabel* addLabel(int n, QWidget* parent, const QString& text, const QRect& at);
    void buildScorePanels();
    void buildSidePanels();
    void applyColumnsToView();
    void fitHeadings();
    void stretch(int dx, int dy);
    void readColumnWidths();
    void loadSearchView();
    void setUpMultiplierColumn();
    void setUpScorePanels();
    void loadMap();
    // The station logs the list: its presence row and its next number.
    void joinList();
    void offerRealTime();
    void resumeAfterCrash();
    // The writes of closing; `tell` says whether a failed one is told.
    void closeLog(bool tell = true);
    void setColumnVisible(const QString& field, bool visible);
    void placeMap();
    void panMap();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void takeMainWindow();
    void giveBackMainWindow();
    // The number this station holds on its list, with one look at the file.
    std::optional<qint64> heldSerialAtAGlance() const;
    // Whether the list's first QSO is blank; as last read while another
    // station holds the file.
    bool firstRowBlank() const;

    std::unique_ptr<LogSession> session_;
    FiguresCheck& figuresCheck();
    void figuresCounted(int idLlista);
    std::unique_ptr<FiguresCheck> figuresCheck_;  // the opening's check of the kept figures
    int countedList_ = 0;  // the list whose figures the opening counted
    QsoGridModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    ColumnCodes codes_;
    bool searchView_ = false;
    bool loaded_ = false;
    bool ready_ = false;
    bool layoutApplied_ = false;
    bool closed_ = false;
    bool placed_ = false;
    QString titol_;  // the last title computed
    int titledList_ = 0;  // the list the heading names
    int resetColumn_ = -1;  // the cursor while the rows are read again
    qint64 resetId_ = 0;
    bool resetAtNewQso_ = false;
    // The number this station holds on its list, as last read, and since
    // when a look found the file held.
    mutable int heldReadOn_ = 0;
    mutable std::optional<qint64> heldRead_;
    mutable QElapsedTimer heldLookFailed_;
    mutable std::pair<qint64, bool> firstRowRead_{0, false};  // its key, and whether blank

    QTimer* timer1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QTabWidget* ssTab1_ = nullptr;
    QHash<int, QLabel*> labels_;  // LabelN by N
    QGroupBox* frame2_ = nullptr;
    QWidget* picture4_ = nullptr;
    QWidget* picture3_ = nullptr;
    QWidget* picture7_ = nullptr;
    QWidget* picture8_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QCheckBox* check4_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QWidget* picture10_ = nullptr;
    QFrame* scorePanel_ = nullptr;  // the totals, in sight whatever the tab
    QWidget* mapPanel_ = nullptr;
    MapPicture* picture1_ = nullptr;
    MapPicture* picture2_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    QSize laidOut_;  // the size the controls are placed for
};

// Registers the window with the main window; the main window then opens it
// with openLogWindow() once the program-wide state names the list (or the
// search). A window that cannot load reports why and is not shown.
void registerLogWindow();
LogWindow* openLogWindow();

}  // namespace kx
