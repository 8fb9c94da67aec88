#include "shell/KeySender.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Qt's own entry for a key from the window system: shortcuts, open popups
// and the focus widget are served exactly as for a real keystroke. Exported
// by QtGui for its test library.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace kx {

namespace {

struct NamedKey {
    Qt::Key key;
    QString text;
    bool keypad = false;
};

const QHash<QString, NamedKey>& namedKeys()
{
    static const QHash<QString, NamedKey> keys = [] {
        QHash<QString, NamedKey> k{
            {"BACKSPACE", {Qt::Key_Backspace, "\b"}},
            {"BS", {Qt::Key_Backspace, "\b"}},
            {"BKSP", {Qt::Key_Backspace, "\b"}},
            {"BREAK", {Qt::Key_Pause, {}}},
            {"CAPSLOCK", {Qt::Key_CapsLock, {}}},
            {"DELETE", {Qt::Key_Delete, "\x7f"}},
            {"DEL", {Qt::Key_Delete, "\x7f"}},
            {"DOWN", {Qt::Key_Down, {}}},
            {"END", {Qt::Key_End, {}}},
            {"ENTER", {Qt::Key_Return, "\r"}},
            {"ESC", {Qt::Key_Escape, "\x1b"}},
            {"HELP", {Qt::Key_Help, {}}},
            {"HOME", {Qt::Key_Home, {}}},
            {"INSERT", {Qt::Key_Insert, {}}},
            {"INS", {Qt::Key_Insert, {}}},
            {"LEFT", {Qt::Key_Left, {}}},
            {"NUMLOCK", {Qt::Key_NumLock, {}}},
            {"PGDN", {Qt::Key_PageDown, {}}},
            {"PGUP", {Qt::Key_PageUp, {}}},
            {"PRTSC", {Qt::Key_Print, {}}},
            {"RIGHT", {Qt::Key_Right, {}}},
            {"SCROLLLOCK", {Qt::Key_ScrollLock, {}}},
            {"TAB", {Qt::Key_Tab, "\t"}},
            {"UP", {Qt::Key_Up, {}}},
            {"ADD", {Qt::Key_Plus, "+", true}},
            {"SUBTRACT", {Qt::Key_Minus, "-", true}},
            {"MULTIPLY", {Qt::Key_Asterisk, "*", true}},
            {"DIVIDE", {Qt::Key_Slash, "/", true}},
        };
        for (int n = 1; n <= 16; ++n)
            k.insert(QStringLiteral("F%1").arg(n), {Qt::Key(Qt::Key_F1 + n - 1), {}});
        return k;
    }();
    return keys;
}

bool typesText(Qt::KeyboardModifiers mods)
{
    return !(mods & (Qt::ControlModifier | Qt::AltModifier));
}

KeyStroke namedStroke(const NamedKey& n, Qt::KeyboardModifiers mods)
{
    if (n.keypad)
        mods |= Qt::KeypadModifier;
    // Shift+Tab reaches widgets as Backtab, as from a keyboard.
    if (n.key == Qt::Key_Tab && (mods & Qt::ShiftModifier))
        return {Qt::Key_Backtab, mods, {}};
    return {n.key, mods, typesText(mods) ? n.text : QString()};
}

// A character typed; `inBraces` when it stood alone in braces, where "~" is itself.
KeyStroke charStroke(QChar c, Qt::KeyboardModifiers mods, bool inBraces = false)
{
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || (c == QLatin1Char('~') && !inBraces))
        return namedStroke(namedKeys().value(QStringLiteral("ENTER")), mods);
    if (c == QLatin1Char('\t'))
        return namedStroke(namedKeys().value(QStringLiteral("TAB")), mods);
    const QChar upper = c.toUpper();
    const auto key = Qt::Key(upper.unicode());
    if (!typesText(mods))
        return {key, mods, {}};  // accelerators and menu keys ignore case
    if (c.isLetter() && c != c.toLower())
        mods |= Qt::ShiftModifier;
    return {key, mods, (mods & Qt::ShiftModifier) ? QString(upper) : QString(c)};
}

class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    std::optional<QList<KeyStroke>> run()
    {
        if (!sequence(false) || i_ != s_.size())
            return std::nullopt;
        return out_;
    }

private:
    // Keys up to the end, or up to the ")" closing a group.
    bool sequence(bool inGroup, Qt::KeyboardModifiers held = {})
    {
        Qt::KeyboardModifiers mods;
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_);
            if (c == QLatin1Char(')')) {
                if (!inGroup || mods)
                    return false;
                return true;
            }
            ++i_;
            if (c == QLatin1Char('+')) {
                mods |= Qt::ShiftModifier;
            } else if (c == QLatin1Char('^')) {
                mods |= Qt::ControlModifier;
            } else if (c == QLatin1Char('%')) {
                mods |= Qt::AltModifier;
            } else if (c == QLatin1Char('(')) {
                if (!sequence(true, held | mods) || i_ >= s_.size())
                    return false;
                ++i_;  // ")"
                mods = {};
            } else if (c == QLatin1Char('{')) {
                if (!braced(held | mods))
                    return false;
                mods = {};
            } else if (c == QLatin1Char('}')) {
                return false;
            } else if (c == QLatin1Char('\n') && i_ >= 2 && s_.at(i_ - 2) == QLatin1Char('\r') && !mods) {
                // CR LF is one Enter.
            } else {
                out_.append(charStroke(c, held | mods));
                mods = {};
            }
        }
        return !inGroup && !mods;
    }

    // After "{": a name or a character, an optional count, then "}".
    bool braced(Qt::KeyboardModifiers mods)
    {
        // "{}}" is a closing brace typed literally.
        const bool braceTyped = i_ < s_.size() && s_.at(i_) == QLatin1Char('}');
        const qsizetype close = s_.indexOf(QLatin1Char('}'), braceTyped ? i_ + 1 : i_);
        if (close < 0)
            return false;
        QString body = s_.mid(i_, close - i_);
        i_ = close + 1;
        int count = 1;
        const qsizetype blank = body.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            bool ok = false;
            count = body.mid(blank + 1).toInt(&ok);
            if (!ok || count < 0)
                return false;
            body.truncate(blank);
        }
        KeyStroke stroke;
        if (body.size() == 1) {
            stroke = charStroke(body.at(0), mods, true);
        } else {
            const auto named = namedKeys().constFind(body.toUpper());
            if (named == namedKeys().constEnd())
                return false;
            stroke = namedStroke(*named, mods);
        }
        for (int n = 0; n < count; ++n)
            out_.append(stroke);
        return true;
    }

    const QString& s_;
    qsizetype i_ = 0;
    QList<KeyStroke> out_;
};

// Keys waiting for the event loop, handled one per turn as the system's
// input queue would hand them over.
class KeyQueue : public QObject {
public:
    void append(const QList<KeyStroke>& keys)
    {
        queue_.append(keys);
        if (!scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(0, this, [this] { next(); });
        }
    }

    void flush()
    {
        while (!queue_.isEmpty())
            deliver(queue_.dequeue());
    }

    static void deliver(const KeyStroke& k)
    {
        QWindow* target = QGuiApplication::focusWindow();
        // A modal box just opened is where the system's focus goes next,
        // even before the window system has told us it is active.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !QApplication::activePopupWidget())
            target = modal->windowHandle();
        if (!target) {
            if (QWidget* w = QApplication::activeWindow())
                target = w->windowHandle();
        }
        if (!target)
            return;
        QPointer<QWindow> guard(target);
        qt_handleKeyEvent(target, QEvent::KeyPress, k.key, k.modifiers, k.text);
        // The press may have closed the window (Enter on a dialog).
        qt_handleKeyEvent(guard ? guard.data() : QGuiApplication::focusWindow(), QEvent::KeyRelease, k.key,
                          k.modifiers, k.text);
    }

private:
    void next()
    {
        scheduled_ = false;
        if (queue_.isEmpty())
            return;
        const KeyStroke k = queue_.dequeue();
        // Scheduled first: when this key opens a modal box, the keys after it
        // reach that box, as they would from the system's queue.
        if (!queue_.isEmpty()) {
            scheduled_ = true;
            QTimer::singleShot(0, this, [this] { next(); });
        }
        deliver(k);
    }

    QQueue<KeyStroke> queue_;
    bool scheduled_ = false;
};

KeyQueue& keyQueue()
{
    static KeyQueue* q = new KeyQueue;  // lives as long as the program
    return *q;
}

class RealKeySink : public KeySink {
public:
    void send(const QString& keys, bool wait) override
    {
        const auto strokes = parseKeys(keys);
        if (!strokes)
            return;
        keyQueue().append(*strokes);
        if (wait)
            keyQueue().flush();
    }
};

KeySink& realKeySink()
{
    static RealKeySink real;
    return real;
}

KeySink*& currentKeySink()
{
    static KeySink* sink = &realKeySink();
    return sink;
}

}  // namespace

std::optional<QList<KeyStroke>> parseKeys(const QString& keys)
{
    return Parser(keys).run();
}

QString literalKeys(const QString& text)
{
    static const QString special = QStringLiteral("+^%~(){}[]");
    QString out;
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('{') + c + QLatin1Char('}');
        else
            out += c;
    }
    return out;
}

void EnviarTecles(const QString& Tecles, bool Esperar)
{
    currentKeySink()->send(Tecles, Esperar);
}

KeySink* setKeySink(KeySink* sink)
{
    KeySink* before = currentKeySink();
    currentKeySink() = sink ? sink : &realKeySink();
    return before;
}

RecordingKeySink::RecordingKeySink() : previous_(setKeySink(this)) {}

RecordingKeySink::~RecordingKeySink()
{
    setKeySink(previous_);
}

}  // namespace kx
