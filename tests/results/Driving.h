#pragma once

#include "support/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTextDocument>
#include <QWidget>

namespace kx::test {

// Real key and mouse events, as a user at the window would make them.
inline void pressKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    press(to, key, mods, text);
}

inline void typeText(QWidget* to, const QString& text)
{
    for (const QChar c : text)
        pressKey(to, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Shows a window of its own as the active one, where keys go.
inline void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

// A key pressed where the focus is at that moment, as from the keyboard.
inline void pressFocused(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    if (QWidget* at = QApplication::focusWidget())
        pressKey(at, key, mods, text);
}

inline void typeFocused(const QString& text)
{
    for (const QChar c : text)
        pressFocused(c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Answers the next real message box as the operator would, and keeps its
// text in `asked`: `key` pressed at it, or, with `button`, Enter on that
// button.
inline void answerNextBox(QString* asked, int key, QMessageBox::StandardButton button = QMessageBox::NoButton,
                          int tries = 200)
{
    QTimer::singleShot(10, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                answerNextBox(asked, key, button, tries - 1);
            return;
        }
        *asked = box->text();
        if (QAbstractButton* b = box->button(button)) {
            b->setFocus(Qt::TabFocusReason);
            // Enter on the focused button: a box takes no Space.
            pressKey(b, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            return;
        }
        pressKey(box->focusWidget() ? box->focusWidget() : box, key);
    });
}

// The controls that Tab stops at, pressed again and again from `from`
// until the focus comes back to it (or leaves the window).
inline QList<QWidget*> tabStops(QWidget* window, QWidget* from)
{
    QList<QWidget*> stops;
    from->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < 400 && QApplication::focusWidget(); ++i) {
        pressFocused(Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* at = QApplication::focusWidget();
        if (!at || at == from || !window->isAncestorOf(at) || stops.contains(at))
            break;
        stops << at;
    }
    return stops;
}

// The buttons of the window, in sight and enabled, that Tab never reaches
// from `from`: their object names. A group's unchosen options and the
// buttons inside a grid's cells are reached otherwise.
inline QStringList buttonsTabMisses(QWidget* window, QWidget* from)
{
    const QList<QWidget*> stops = tabStops(window, from);
    QStringList missed;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || !b->isEnabled() || b == from || stops.contains(b))
            continue;
        if (auto* r = qobject_cast<QRadioButton*>(b); r && r->autoExclusive() && !r->isChecked())
            continue;
        // Parts of other controls: a tab bar's arrows, a text box's clear button.
        bool part = false;
        for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
            part = part || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTabBar*>(p)
                || qobject_cast<QLineEdit*>(p) || qobject_cast<QAbstractSpinBox*>(p);
        if (!part)
            missed << (b->objectName().isEmpty() ? b->text() : b->objectName());
    }
    return missed;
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
