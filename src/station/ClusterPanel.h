#pragma once

#include "station/ClusterText.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kx {

class LogWindow;

namespace station {

class ClusterConnection;

// The tab "Cluster" of the log window: connects to a DX-cluster node, shows
// what it sends, sends lines, spots and the band filter, and counts bytes.
// The connection belongs to the window: it ends, without a word to the
// node, when the window goes.
class ClusterPanel : public QObject {
    Q_OBJECT
public:
    // Builds the tab's controls on `page`, and fills host and port from
    // "Telnet.dat" (not in the search view).
    ClusterPanel(LogWindow& log, QWidget* page);
    ~ClusterPanel() override;

    ClusterConnection* connection() const { return connection_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enableConnect();
    void connectOrDisconnect();
    void onOpened();
    void onReceived(const QByteArray& data);
    void onFailed(int error, const QString& reason);
    void showDisconnected();
    void showCounters();
    void sendCommand();
    void sendSpot();
    void sendFilter();

    LogWindow& log_;
    ClusterConnection* connection_;
    ClusterScreen screen_;
    QLineEdit* text6_[2] = {};
    QLineEdit* text7_[3] = {};
    QLineEdit* text5_ = nullptr;
    QPushButton* command6_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command7_ = nullptr;
    QPlainTextEdit* text4_ = nullptr;
    QListWidget* list1_ = nullptr;
    QLabel* label38_ = nullptr;
};

}  // namespace station
}  // namespace kx
