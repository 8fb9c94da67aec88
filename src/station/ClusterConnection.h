#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace kx::station {

// The connection of one log window to a DX-cluster node: a line-oriented
// text service over TCP. It counts the bytes received and, for the sends
// asked to be counted, the bytes sent, the way the node's socket reports
// them: the first report after such a send counts what it wrote and what
// was still waiting.
class ClusterConnection : public QObject {
    Q_OBJECT
public:
    explicit ClusterConnection(QObject* parent = nullptr);

    // Starts connecting; false (nothing started) while a connection is
    // open or being made.
    bool open(const QString& host, quint16 port);
    bool isOpen() const;
    bool isIdle() const;
    // Sends text as it stands, in the node's encoding; `counted` marks the
    // next report of the socket to be added to the bytes sent.
    void send(const QString& text, bool counted);
    // The node's text comes as UTF-8 (else Latin-1, as until it shows).
    void setNodeUtf8(bool utf8) { utf8_ = utf8; }
    // "BYE", then the connection closes.
    void sayGoodbye();
    // Closes at once, without a word to the node.
    void drop();

    double bytesSent() const { return sent_; }
    double bytesReceived() const { return received_; }

signals:
    void opened();
    // Bytes from the node, as they came.
    void received(const QByteArray& data);
    void countersChanged();
    // The connection ended: closed by either side or lost.
    void closed();
    // The node could not be reached or the connection failed; the
    // connection is closed already.
    void failed(QAbstractSocket::SocketError error, const QString& reason);

private:
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket* socket_;
    bool countNextReport_ = false;
    bool utf8_ = false;
    double sent_ = 0;
    double received_ = 0;
};

}  // namespace kx::station
