// The single-instance guard: in one process, and with the program itself started twice.

#include "converter/gui/single_instance.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace guitest;
using porteval::TSingleInstance;

TEST(SingleInstance, ASecondGuardStandsBackAndRaisesTheFirst) {
    const QString key = QStringLiteral("PORTEVAL-guard-test");
    TSingleInstance first(key);
    int raised = 0;
    QObject::connect(&first, &TSingleInstance::RaiseRequested, [&] { ++raised; });
    ASSERT_TRUE(first.TryBecomeFirst());

    {
        TSingleInstance second(key);
        EXPECT_FALSE(second.TryBecomeFirst());
    }
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }, 5000));

    // The first keeps its place for every later start.
    TSingleInstance third(key);
    EXPECT_FALSE(third.TryBecomeFirst());
    EXPECT_TRUE(WaitUntil([&] { return raised == 2; }, 5000));
}

TEST(SingleInstance, TheKeyNamesTheAccountWhateverTheEnvironmentSays) {
    const QByteArray user = qgetenv("USER");
    const QByteArray userName = qgetenv("USERNAME");
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    const bool hadUserName = qEnvironmentVariableIsSet("USERNAME");
    const QString key = TSingleInstance::DefaultKey();
#ifndef _WIN32
    // The real user id: two accounts that share a name (in containers, say) do not share it.
    EXPECT_EQ(key, "PORTEVAL_GUI_TESTS-" + QString::number(getuid()));
#endif
    for (const char* name : {"root", "someone else", ""}) {
        qputenv("USER", name);
        qputenv("USERNAME", name);
        EXPECT_EQ(TSingleInstance::DefaultKey(), key) << name;
    }
    qunsetenv("USER");
    qunsetenv("USERNAME");
    EXPECT_EQ(TSingleInstance::DefaultKey(), key);
    if (hadUser) qputenv("USER", user);
    if (hadUserName) qputenv("USERNAME", userName);
}

TEST(SingleInstance, TheLockOfAnInstanceThatEndedIsTakenOver) {
    const QString key = QStringLiteral("PORTEVAL-reuse-test");
    {
        TSingleInstance gone(key);
        ASSERT_TRUE(gone.TryBecomeFirst());
    }
    TSingleInstance next(key);
    EXPECT_TRUE(next.TryBecomeFirst());
}

TEST(SingleInstance, ALockFileNamingALiveProcessDoesNotKeepWindowsStartsOut) {
#ifndef Q_OS_WIN
    GTEST_SKIP() << "Windows only: elsewhere the guard is that lock file";
#else
    // A lock file, as an instance that crashed would leave it, whose process id now belongs
    // to a running program of the same name (Windows hands ids out again soon; under Wine the
    // first process of a new session gets the same id every time): here this very process.
    const QString key = QStringLiteral("PORTEVAL-reused-id-test");
    QFile stale(QDir(QDir::tempPath()).filePath(key + ".lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                QCoreApplication::applicationName().toUtf8() + "\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    TSingleInstance guard(key);
    EXPECT_TRUE(guard.TryBecomeFirst());
    stale.remove();
#endif
}

TEST(SingleInstance, ASecondStartOfTheProgramEndsAtOnce) {
    // Both programs share this process's sandbox: its settings, temporary folder and lock.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
    // The program has Windows' own platform only (and under Wine it needs a display).
    environment.remove("QT_QPA_PLATFORM");
#else
    environment.insert("QT_QPA_PLATFORM", "offscreen");
#endif
    const QString program = ToQString(ProgramUnderTest());
    const QString key =
        QFileInfo(program).completeBaseName().toUpper() + "-" + TSingleInstance::UserId();
    // An instance is ready once it listens for later ones.
    const auto listening = [&] {
        QLocalSocket probe;
        probe.connectToServer(key);
        return probe.waitForConnected(100);
    };

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(QString::fromStdString(SandboxRoot().string()));
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil(listening, 20000)) << "the first instance never got ready";

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(SandboxRoot().string()));
    QElapsedTimer clock;
    clock.start();
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second instance kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 10000);

    // The first one is not disturbed.
    EXPECT_EQ(first.state(), QProcess::Running);

    // An instance that died without cleaning up (killed here) does not keep the next start
    // out, however soon the system hands its process id out again.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setWorkingDirectory(QString::fromStdString(SandboxRoot().string()));
    next.start(program, {});
    ASSERT_TRUE(next.waitForStarted(10000));
    EXPECT_TRUE(WaitUntil(listening, 20000)) << "the start after a crash never got ready";
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished(5000);
}

} // namespace
