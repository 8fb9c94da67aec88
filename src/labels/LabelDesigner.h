#pragma once

#include "labels/DesignModel.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabBar;
class QToolBar;

namespace kx {

class DesignSurface;
class Ruler;

// `DesQSL`, "Diseño de la etiqueta": the label enlarged on a drawing surface
// with rulers, its captions, QSO data fields (showing a sample QSO) and
// boxes, one tab per QSO slot and one check box per data field. The design
// on the surface is a working copy, stored at a tab change, a new number of
// QSOs per label, "Tamaño etiqueta" and Ok.
class LabelDesigner : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "DesQSL"

    explicit LabelDesigner(QWidget* parent = nullptr);

    DesignModel& model() { return model_; }
    DesignSurface* surface() const { return surface_; }

    void DibuixarEtiqueta();
    void PosarTabStrips();
    void MostrarTabStrip();
    void Gravar();

    // The colour dialog; a test installs its own answer (invalid = cancelled).
    using ColourChooser = std::function<QColor(QWidget* parent)>;
    static ColourChooser setColourChooser(ColourChooser chooser);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fieldClicked(int i, bool ticked);
    void captionTextChanged();
    void addCaption();
    void fontChosen(const QString& name);
    void sizeChosen(const QString& text);
    void styleClicked(QAction* action, bool on);
    void boxModeClicked(bool on);
    bool applyBoxSize(QLineEdit* box);
    void qsosPerLabel();
    void tabChosen(int index);
    void ok();
    void sheetSize();
    void restore();
    void elementPressed(int kind, int index, int button);
    void surfacePressed();
    void boxDrawn();
    void deleteSelected();
    void chooseColour();
    void ActivarLletra(bool on);
    void refresh();
    void showToolbar();
    QString sampleText(int i) const;

    DesignModel model_;
    bool redibuixant_ = false;
    QList<QVariant> sample_;  // the sample QSO's values, by field
    QStringList sampleNames_;
    QString lastNumQsos_;

    DesignSurface* surface_ = nullptr;
    QFrame* picture3_ = nullptr;
    QWidget* picture4_ = nullptr;
    Ruler* picture5_ = nullptr;
    Ruler* picture6_ = nullptr;
    QScrollBar* vscroll1_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QAction* negreta_ = nullptr;
    QAction* cursiva_ = nullptr;
    QAction* subratllat_ = nullptr;
    QAction* quadre_ = nullptr;
    QFrame* picture2_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QTabBar* tabStrip1_ = nullptr;
    QList<QCheckBox*> check2_;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QPushButton* command4_ = nullptr;
};

}  // namespace kx
