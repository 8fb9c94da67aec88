#include "support/RealBoxes.h"

#include "shell/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace kx::test {

// Runs act with no message sink set while a 20 ms timer notes and accepts each modal message box,
// then puts the previous sink back.
QStringList realBoxes(const std::function<void()>& act)
{
    MessageSink* previous = setMessageSink(nullptr);
    QStringList texts;
    QTimer answerer;
    answerer.setInterval(20);
    // Fires inside the box's own event loop, while act still waits for the answer.
    QObject::connect(&answerer, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->accept();
        }
    });
    answerer.start();
    act();
    answerer.stop();
    setMessageSink(previous);
    return texts;
}

}  // namespace kx::test
