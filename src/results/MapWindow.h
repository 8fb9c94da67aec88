#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "shell/ProgramState.h"

class QAction;
class QLabel;
class QRubberBand;
class QScrollBar;

namespace kx {

class MapCanvas;

// The map window's program-wide values: the picture in use and whether the
// canvas may hold an enlarged picture. They outlast the window.
namespace mapstate {
QString& FitxerMapa();
bool& ZoomMapa();
}  // namespace mapstate

// `VerMapa`, the Europe or Spain map with its locator grid and the squares
// of the current selection marked on it. Its commands are the main window's
// map toolbar (`Toolbar3`), shown while the window is open. In the
// dossier's picture mode it draws the Europe map as it loads and writes it
// as "KXMapa.JPG" into the program folder, touching no toolbar. The
// keyboard stays with it while it is open: Esc and Ctrl+F4 close it, and
// every other key typed at it does nothing (its toolbar is the mouse's).
class MapWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "VerMapa"
    static const QString PictureFile;  // "KXMapa.JPG"

    explicit MapWindow(QWidget* parent = nullptr);
    ~MapWindow() override;

    // The canvas (`Picture2`): the picture with everything drawn on it.
    const QImage& image() const { return image_; }

    // Drawing, over the present picture (all without a result).
    void GridsGrans();
    void GridsPetits();
    void LletresPetites();
    void GridsPetitsEsp();
    void MarcarGrids();
    // Back to the bare picture; reloading `FitxerMapa` also drops a zoom.
    void clearCanvas();
    void reloadImage();

    // `Menu.Toolbar3_ButtonClick`: the map toolbar's key, its state already
    // changed; then the map menu's check marks follow the buttons.
    void click(const QString& key);
    // "IMPRIMIR": the title over the map, landscape.
    void print();
    // The zoom of a dragged rectangle (picture pixels) to the whole picture.
    void zoomInto(const QRect& selection);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MapCanvas;
    void build();
    void setUpScrollBars();
    void showImage();
    bool on(const char* key) const;
    void press(const char* key, bool on) const;
    void enableGridKeys(bool enabled) const;
    void MenuMapa() const;
    bool europe() const;
    // The QSOs whose squares are marked.
    QsoFilter selectionShown() const;

    bool dossier_ = false;
    QImage base_;   // the picture as loaded
    QImage image_;  // what the canvas shows
    QLabel* label1_ = nullptr;
    QWidget* picture1_ = nullptr;
    MapCanvas* picture2_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    QList<QMetaObject::Connection> toolbarLinks_;
};

void registerMapWindow();

}  // namespace kx
