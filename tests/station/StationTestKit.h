#pragma once

#include "log/LogWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "station/StationPanels.h"
#include "support/ContestBuilder.h"
#include "support/Keys.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <memory>

namespace kx::test {

// A file as FFmpeg's decoders read it (headerless VOX as the Dialogic ADPCM
// it is): what the header says, and the sound decoded to 8 kHz mono. They are
// no code of the program's writers.
struct Decoded {
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    int peak = 0;
};

Decoded decode(const QString& path, int voxRate = 0);

// Types a text key by key into the control.
inline void typeText(QWidget* to, const QString& text)
{
    to->setFocus();
    for (const QChar c : text)
        press(to, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), Qt::NoModifier,
              QString(c));
}

// A left click with the mouse in the middle of the control.
inline void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

template <class T = QWidget>
T* ctl(const QWidget* w, const char* name, int index = -1)
{
    if (index >= 0)
        return arrayMember<T>(w, QString::fromLatin1(name), index);
    return w->findChild<T*>(QString::fromLatin1(name));
}

// A program folder with a contest of one list, and the log window over it
// with the station's controls, shown and active.
class StationWindowTest : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder contest;
    int list = 0;
    std::unique_ptr<LogWindow> w;

    StationWindowTest()
    {
        ProgramState& s = state();
        s.ModeVista.clear();
        s.FiltreQSOs = QsoFilter();
        s.DescripcioFiltre.clear();
        s.LlistaRecuperada = 0;
        s.UsuariXarxa = QStringLiteral("Local");
        s.Idioma = 0;
        s.GravarRetols = true;
        s.CridaActiva = false;
        registerStation();
        list = contest.list();
    }
    ~StationWindowTest() override
    {
        if (w)
            w->close();
    }

    void open(int tab = 0)
    {
        ProgramState& s = state();
        s.ConcursActual = contest.contest();
        s.LlistaActual = list;
        w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        w->tabs()->setCurrentIndex(tab);
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
        waitFor([&] { return w->isActiveWindow(); }, 2000);
        messages.shown.clear();  // the log's own notices (no map picture here)
    }
    template <class T = QWidget>
    T* ctl(const char* name, int index = -1) const
    {
        return test::ctl<T>(w.get(), name, index);
    }
    QStringList shown()
    {
        QStringList out;
        for (const RecordingMessageSink::Shown& s : messages.shown)
            out << s.box.text;
        messages.shown.clear();
        return out;
    }
};

}  // namespace kx::test
