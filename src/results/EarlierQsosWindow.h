#pragma once

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace kx {

// `Info`, the earlier QSOs with the callsign of the log window's current
// QSO; Enter in the callsign box lists another callsign's QSOs, Escape
// closes. Modal; it writes nothing.
class EarlierQsosWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "Info"

    // The reference QSO: its cleaned callsign and its ID (null for none).
    EarlierQsosWindow(const QString& indicatiuNet, const QVariant& currentId, QWidget* parent = nullptr);

    // Lists the QSOs with a cleaned callsign.
    void list(const QString& indicatiuNet);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant currentId_;
    QLineEdit* text1_ = nullptr;
    QTableView* dbGrid1_ = nullptr;
    QStandardItemModel* qsos_ = nullptr;
};

void registerEarlierQsosWindow();

}  // namespace kx
