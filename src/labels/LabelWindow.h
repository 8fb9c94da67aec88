#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kx {

// `Etis`, "Impresión etiquetas": chooses the QSOs that get a QSL label, from
// the active lists of the current contest or from the log window's search,
// filtered by QSL status and sorted by any column; marks on a map of the
// sheet the first free label; prints the labels and opens the designer.
class LabelWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Etis"

    explicit LabelWindow(QWidget* parent = nullptr);

    // Rebuilds the sheet map from the stored sheet; cell 1 is the first label.
    void MostrarEtiqueta();
    // Rebuilds the QSO list from the mode, lists, QSL filter and order.
    void Seleccionar();
    // `Command3_Click`: prints the labels of the selected QSOs.
    void print();

    bool searchMode() const { return search_; }
    // The cell printing starts at (the yellow one), 1-based.
    int firstCell() const { return firstCell_; }
    int cellCount() const { return int(cells_.size()); }
    void chooseCell(int n);  // `Picture2_Click`
    QString orderText() const { return order_; }
    // The list whose first QSO the designer shows, and its title.
    int sampleList() const;
    QString sampleListTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sortBy(const QString& ascending, const QString& descending);
    bool moveFirstCell(int key);
    void markFirstCell();
    void leave();

    bool search_ = false;
    QString order_;
    QString direction_ = QStringLiteral("A");
    QLabel* label1_ = nullptr;
    QLabel* label3_ = nullptr;
    QListWidget* combo1_ = nullptr;
    QRadioButton* option_[3] = {};
    QCheckBox* check1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QFrame* picture1_ = nullptr;
    QList<QFrame*> cells_;
    int firstCell_ = 1;
    int columns_ = 1;
};

// Registers `Etis`, the label designer `DesQSL` and the sheet size window `MidaEtis`.
void registerLabelWindows();

}  // namespace kx
