#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWidget>

namespace kx::test {

// Real key and mouse events, as a user at the window would make them.
inline void pressKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
}

inline void typeText(QWidget* to, const QString& text)
{
    for (const QChar c : text)
        pressKey(to, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

inline void clickAt(QWidget* on, QPoint at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton)
{
    if (at == QPoint(-1, -1))
        at = on->rect().center();
    const QPointF local(at);
    const QPointF global(on->mapToGlobal(at));
    QMouseEvent down(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(on, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(on, &up);
}

// Whether a label shows `text` as it stands, tags and ampersands included,
// by the rule QLabel itself follows: plain text, or automatic with nothing
// that might be markup.
inline bool showsAsItStands(const QLabel* label, const QString& text)
{
    const bool plain = label->textFormat() == Qt::PlainText
        || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
    return label->text() == text && plain;
}

}  // namespace kx::test
