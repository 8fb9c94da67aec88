#pragma once

#include "station/Operators.h"

#include <QObject>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kx {

class LogWindow;

// The chat tab of a log window and the two timers that keep the operator
// present: `Timer6` renews the sign of life every minute, `Timer4` polls the
// shared tables every 3 s, reads the log again when another operator
// flagged it, lists the operators and shows the messages for this one.
class ChatPanel : public QObject {
    Q_OBJECT
public:
    ChatPanel(LogWindow& log, QWidget* page, station::Operators::Elapsed elapsed = {});

    void poll();       // `Timer4_Timer`
    void heartbeat();  // `Timer6_Timer`
    void send();       // `Command10_Click`

private:
    void readLogAgain();
    // Reads in what changed since the last reading (everything, `whole`);
    // false when the list's record could not take its totals.
    bool readLogAgainNow(bool whole);

    LogWindow& log_;
    station::Operators operators_;
    QListWidget* dbList1_ = nullptr;
    QStringList operatorsShown_;
    QLineEdit* text9_ = nullptr;
    QPushButton* command10_ = nullptr;
    QPlainTextEdit* text10_ = nullptr;
    QTimer* timer4_ = nullptr;
    QTimer* timer6_ = nullptr;
    bool readAgain_ = false;  // a reading the held file kept from happening
    bool holdAgain_ = false;  // back after being judged gone, its number not yet held again
};

}  // namespace kx
