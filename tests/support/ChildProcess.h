#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <functional>

class QProcess;

namespace kx::test {

// A part of a test that runs in a process of its own: another station, or a
// program killed midway. It is no test of its own: a test program runs it
// only when started for it by startChild, and lists it nowhere else.
bool registerChild(const char* name, std::function<::testing::Test*()> make, const char* file, int line);

// Starts the child `name` of this test program in `p`, with `env` less what
// would make it run another test or none (the parent's shard or filter), in
// a folder that exists whatever folder the parent stands in. `program`: the
// test program of another build, in place of this one.
void startChild(QProcess& p, const QString& name,
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), const QString& program = {});

// Adds what the child `p` writes (its standard output, which holds its
// errors too when the channels are merged) to `said` until `heard(said)`
// holds, the child has ended, or `capMs` has passed; whether it holds. The
// whole cap is waited: on a loaded machine a child may stay quiet for many
// seconds and still be well.
bool hear(QProcess& p, QByteArray& said, const std::function<bool(const QByteArray&)>& heard, int capMs = 60000);
// How long a child may take to come up and say it is ready: on a machine
// short of memory or at a load of 40, starting a program of Qt took more
// than a minute. Only a child that hangs takes this long; it is still
// short of the test's own time limit, so the failure says which child.
constexpr int kComingUpCapMs = 150000;
// Until the child has said `word`.
bool hear(QProcess& p, QByteArray& said, const QByteArray& word, int capMs = 60000);

// Whether this process was started for a child.
bool startedForAChild(int argc, char** argv);
// Called by main() before the tests run: when this process was started for
// a child, the child becomes its one test.
void runChildIfAsked(int argc, char** argv);

// In a child: answers each line its parent writes with `answer`'s line, in
// the event loop, until "quit" or the parent's end.
void answerParent(const std::function<QString(const QByteArray& command)>& answer);

// In the parent: the first line the child writes that starts with `prefix`,
// within `timeoutMs`; empty when none came. The lines before it are passed
// on to the parent's error output.
QString lineFrom(QProcess& child, const QByteArray& prefix, int timeoutMs);
// Writes `command` to the child and waits for its answer, the line that starts with `prefix`.
QString ask(QProcess& child, const QByteArray& command, const QByteArray& prefix, int timeoutMs = 10000);

}  // namespace kx::test

// Defines the child `Name`, run on a `Fixture` (::testing::Test for none),
// its body following as a test's does.
#define KX_CHILD(Fixture, Name)                                                                              \
    class KxChild_##Name : public Fixture {                                                                 \
    public:                                                                                                  \
        void TestBody() override;                                                                            \
    };                                                                                                       \
    [[maybe_unused]] static const bool kxChildRegistered_##Name =                                            \
        ::kx::test::registerChild(#Name, [] () -> ::testing::Test* { return new KxChild_##Name; }, __FILE__, \
                                  __LINE__);                                                                 \
    void KxChild_##Name::TestBody()
