#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QProcess;

namespace kx::test {

// A script as the operator types it: characters, ⏎ (or a line break) for
// Enter, ⇥ for Tab, ⎋ for Esc, ↓ ↑ for the arrows.
struct Key {
    int code;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
QList<Key> keysOf(const QString& script);

// Types a script as the window system hands keys over to a program that is
// busy now and then: the keys due at `msPerKey` are posted at once, in bursts
// of a random length, and each reaches the widget that has the focus when it
// is handled, a box's button while a box is up (also inside the box's own
// loop). Returns once every key is handled, no box is up and a widget has
// the focus.
class BurstTypist : public QObject {
public:
    explicit BurstTypist(quint32 seed) : random_(seed) {}
    void type(const QString& script, int msPerKey);

    bool unanswered = false;  // a box was still up, or no widget took the focus, at the end
    QStringList boxes;        // the boxes that came up, in order

protected:
    bool event(QEvent* e) override;

private:
    QRandomGenerator random_;
    QEventLoop loop_;
    int handled_ = 0;
    QMessageBox* lastBox_ = nullptr;
};

// The seed of a run: KX_TYPING_SEED, else a fixed one.
quint32 seedOfRun();

// Another station reading and writing `file`: another process that, for
// about 80 ms of every 150, holds a read lock, a write lock or the whole
// file, until the returned process is killed.
std::unique_ptr<QProcess> holdLocksNowAndThen(const QString& file, quint32 seed);

}  // namespace kx::test
