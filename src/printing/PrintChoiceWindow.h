#pragma once

#include "schema/Database.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kx {

// The print-choice window `Impresos`, "Impresión de listas": the summary
// sheet of the contest `ConcursActual` and the QSO log of each active list,
// each log with a page range, sent to the printer in one go. The regional
// contest (template 10) gets its own sheet and logs; every other contest
// the English ones, each log after a recount of its list's multipliers.
// Modal; stays open after printing.
class PrintChoiceWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "Impresos"

    explicit PrintChoiceWindow(QWidget* parent = nullptr);

    // "Imprimir": the ticked documents, each its own print job.
    void printChosen();

    // The row of the k-th active list (k from 2): its box and page range.
    QCheckBox* listBox(int k) const;
    QLineEdit* fromPage(int k) const;
    QLineEdit* toPage(int k) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListRow {
        int idLlista = 0;
        QCheckBox* box = nullptr;
        QLineEdit* from = nullptr;
        QLineEdit* to = nullptr;
    };

    void build();
    void load();
    void addListRow(int k, int idLlista, const QString& title, int pages);
    bool holderDataComplete();

    Database db_;
    int contest_ = 0;
    int template_ = 0;
    QLabel* label3_ = nullptr;
    QCheckBox* summary_ = nullptr;  // Check1(1)
    QLabel* rangeTemplate_ = nullptr;  // Label2(0)
    QVBoxLayout* rows_ = nullptr;
    QList<ListRow> lists_;
};

}  // namespace kx
