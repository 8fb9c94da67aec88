#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace kx {

// "SelCompara": every contest of the logbook, newest first, of which the
// user picks two to four to compare. Confirming ("Ok", Enter or a double
// click in the list) writes their numbers, top to bottom, joined by "*" into
// `ConcursosComparats`, closes the selector and shows the comparison window.
// While open the main toolbar is disabled and the background hidden.
class ComparisonSelector : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "SelCompara"

    explicit ComparisonSelector(QWidget* parent = nullptr);

    // Confirms the choice: refused, with a message, for fewer than two or
    // more than four contests.
    void confirm();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(int order, bool keepWhenEmpty);
    void updateOk();
    int selectedCount() const;

    QString nameDirection_ = QStringLiteral("D");
    QString dateDirection_ = QStringLiteral("A");
    QListWidget* list_ = nullptr;
    QPushButton* command3_ = nullptr;
    bool centred_ = false;
};

}  // namespace kx
