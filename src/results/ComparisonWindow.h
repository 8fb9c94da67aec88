#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kx {

// "Compara": up to four contests side by side, one column each, on five
// tabs: summary, worked squares, distance bands, DXCC entities and Spanish
// call districts. Each column of each tab has its own chooser of the
// contest's active lists and shows the analysis of the list chosen there,
// annulled QSOs left out. Built from `ConcursosComparats`, which it empties;
// it writes nothing.
class ComparisonWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Compara"
    static constexpr int MaxColumns = 4;

    explicit ComparisonWindow(QWidget* parent = nullptr);

    int columnCount() const { return columns_; }

    // What each column shows once a list is chosen; k is the column.
    void showSummary(int k);                    // Combo55
    void showSquares(int k, bool byCount);      // Command1 / Command2
    void showBands(int k);                      // Combo11
    void showEntities(int k, bool byCount);     // Command33 / Command333
    void showDistricts(int k);                  // Combo44

private:
    enum Page { Resumen, Qths, Kms, Dxcc, Districtes, PageCount };

    struct Column {
        std::array<QLabel*, PageCount> name{};
        std::array<QComboBox*, PageCount> chooser{};
        QLabel* label0 = nullptr;    // own locator
        QLabel* label00 = nullptr;   // TX/RX
        QLabel* label000 = nullptr;  // antenna
        QLabel* l[6] = {};           // QSOs, score, best DX (3), km per QSO
        QListWidget* squares = nullptr;
        QLineEdit* squaresTotal = nullptr;
        QPushButton* byGrid = nullptr;
        QPushButton* byGridCount = nullptr;
        QListWidget* bands = nullptr;
        QListWidget* entities = nullptr;
        QLineEdit* entitiesTotal = nullptr;
        QPushButton* byEntity = nullptr;
        QPushButton* byEntityCount = nullptr;
        QListWidget* districts = nullptr;
        // Sort markers: "DESC" or "".
        QString gridMarker = QStringLiteral("DESC");
        QString gridCountMarker;
        QString entityMarker = QStringLiteral("DESC");
        QString entityCountMarker;
    };

    void buildColumn(int k);
    void fillColumn(int k, int numContest);
    std::optional<int> chosenList(int k, Page page) const;
    void chosen(int k, Page page);

    QTabWidget* ssTab1_ = nullptr;
    std::array<QWidget*, PageCount> pages_{};
    std::array<Column, MaxColumns> col_{};
    int columns_ = 0;
};

void registerComparisonWindows();

}  // namespace kx
