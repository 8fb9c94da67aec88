/*
 * Checks how a message gets from its Spanish and Catalan texts to a box and how the answer comes
 * back. The texts pass through arrays in the shared program state, indexed by the interface
 * language, and the box goes to the current message sink. Most tests put a recording sink there
 * and read what it was given; one lets the real box open and closes it from a timer.
 */
#include "shell/Messages.h"

#include "results/Driving.h"
#include "shell/ProgramState.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    // The program state outlives the test, so a language left at 1 would reach the tests that
    // follow.
    void TearDown() override { state().Idioma = 0; }
    RecordingMessageSink sink;
};

TEST_F(MessagesTest, ShowsTheEntryOfTheInterfaceLanguage)
{
    struct Case {
        int idioma;
        QString text, title;
    };
    const QList<Case> cases{{0, "Contest borrado", "Borrar"}, {1, "Concurs esborrat", "Esborrar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        state().Idioma = c.idioma;
        sink.shown.clear();
        EXPECT_EQ(say(nullptr, MsgIcon::Information, "Contest borrado", "Concurs esborrat", "Borrar", "Esborrar"),
                  MsgAnswer::Ok);
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_EQ(sink.shown.at(0).box.text, c.text);
        EXPECT_EQ(sink.shown.at(0).box.title, c.title);
        EXPECT_EQ(sink.shown.at(0).box.icon, MsgIcon::Information);
        EXPECT_FALSE(sink.shown.at(0).beeped);
        // Both languages are left in the arrays, whichever was shown: entry 0 is the Spanish text
        // and entry 1 the Catalan.
        EXPECT_EQ(state().Missatge[0], "Contest borrado");
        EXPECT_EQ(state().Missatge[1], "Concurs esborrat");
        EXPECT_EQ(state().TitolMissatge[1], "Esborrar");
    }
}

TEST_F(MessagesTest, AMessageBuiltInStepsIsShownFromTheArrays)
{
    state().Idioma = 1;
    state().Missatge[0] = "No ha introducido estos datos importantes: ";
    state().Missatge[1] = "No ha entrat aquestes dades importants: ";
    state().Missatge[1] += state().SaltLinia + "- Nom";
    state().TitolMissatge[0] = state().TitolMissatge[1] = "!!!!!!!";
    // Takes no text: it shows entry 1 of the arrays as they stand, including the part appended
    // after the line break.
    showMessage(nullptr, MsgIcon::Exclamation);
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown.at(0).box.text, "No ha entrat aquestes dades importants: \r\n- Nom");
    EXPECT_EQ(sink.shown.at(0).box.title, "!!!!!!!");
}

TEST_F(MessagesTest, QuestionsTakeTheGivenAnswerOrTheDefaultButton)
{
    struct Case {
        QList<MsgAnswer> answers;
        MsgAnswer defaultButton;
        bool yes;
    };
    const QList<Case> cases{
        {{MsgAnswer::Yes}, MsgAnswer::No, true},
        {{MsgAnswer::No}, MsgAnswer::Yes, false},
        {{}, MsgAnswer::No, false},
        {{}, MsgAnswer::Yes, true},
        {{MsgAnswer::Retry}, MsgAnswer::No, false},  // not a button of the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.defaultButton));
        sink.shown.clear();
        // With an empty list the default button answers. Retry is not offered by a Yes/No box, so
        // that case falls back to its default, No, and ask() gives false.
        sink.answers = c.answers;
        EXPECT_EQ(ask(nullptr, "¿Desea abandonar este log?", "Desea abandonar aquest log?", "¿Salir del log?",
                      "Sortir del log?", c.defaultButton),
                  c.yes);
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_EQ(sink.shown.at(0).box.icon, MsgIcon::Question);
        EXPECT_EQ(sink.shown.at(0).box.buttons, MsgButtons::YesNo);
        EXPECT_EQ(sink.shown.at(0).box.defaultButton, c.defaultButton);
    }
}

TEST_F(MessagesTest, ARefusalBeepsWithTheExclamationIconTitledError)
{
    state().Idioma = 1;
    refuse(nullptr, "QTH locator erróneo", "QTH locator erroni");
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_TRUE(sink.shown.at(0).beeped);
    EXPECT_EQ(sink.beeps, 1);
    EXPECT_EQ(sink.shown.at(0).box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(sink.shown.at(0).box.title, "Error");
    EXPECT_EQ(sink.shown.at(0).box.text, "QTH locator erroni");
}

TEST_F(MessagesTest, ADefaultButtonThatIsNotOfferedFallsBackToTheFirst)
{
    // An OK/Cancel box has no Yes, so the default becomes OK, its first button. No answer was laid
    // in, so OK is also what comes back.
    EXPECT_EQ(sayAsIs(nullptr, MsgIcon::None, "Cannot find file", "Error encountered!", MsgButtons::OkCancel,
                      MsgAnswer::Yes),
              MsgAnswer::Ok);
    EXPECT_EQ(sink.shown.at(0).box.defaultButton, MsgAnswer::Ok);
}

TEST(MessageSinkTest, TheRealBoxShowsANameAsItStands)
{
    // Shown as rich text, the tags would vanish and turn VHF bold; read as a mnemonic, the
    // ampersand would vanish.
    const QString text = "No hay QSOs en la lista & <b>VHF</b>";
    bool asItStands = false;
    // Queued first because sayAsIs() blocks until the box closes. The timer runs in the box's
    // event loop, and accept() ends it. Without a box the flag stays false.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asItStands = test::showsAsItStands(box->findChild<QLabel*>("qt_msgbox_label"), text);
            box->accept();
        }
    });
    sayAsIs(nullptr, MsgIcon::Information, text, "Info");
    EXPECT_TRUE(asItStands);
}

TEST(MessageSinkTest, ARecordingSinkPutsThePreviousBack)
{
    RecordingMessageSink outer;
    {
        // While it lives, the inner sink takes the messages; its destructor puts the outer one
        // back, which therefore sees "dos" and not "uno".
        RecordingMessageSink inner;
        sayAsIs(nullptr, MsgIcon::None, "uno", "t");
        EXPECT_EQ(inner.shown.size(), 1);
    }
    sayAsIs(nullptr, MsgIcon::None, "dos", "t");
    ASSERT_EQ(outer.shown.size(), 1);
    EXPECT_EQ(outer.shown.at(0).box.text, "dos");
}

}  // namespace
