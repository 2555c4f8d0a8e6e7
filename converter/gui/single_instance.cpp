#include "converter/gui/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace porteval {

namespace {

// How long a later instance keeps trying to reach the first one, which may itself be starting.
constexpr int NotifyTimeoutMs = 2000;

QString UserName() {
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
#ifdef Q_OS_UNIX
    if (name.isEmpty()) name = QString::number(getuid());
#endif
    // Only characters that are safe in a file name and a socket name.
    QString safe;
    for (const QChar c : name) {
        safe += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
                    ? c
                    : QLatin1Char('_');
    }
    return safe;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& key, QObject* parent)
    : QObject(parent), key_(key) {}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
}

QString TSingleInstance::DefaultKey() {
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (program.isEmpty()) program = QStringLiteral("porteval");
    const QString user = UserName();
    return user.isEmpty() ? program.toUpper() : program.toUpper() + QLatin1Char('-') + user;
}

QString TSingleInstance::LockFilePath() const {
    return QDir(QDir::tempPath()).filePath(key_ + QStringLiteral(".lock"));
}

bool TSingleInstance::TryBecomeFirst() {
    lock_ = std::make_unique<QLockFile>(LockFilePath());
    // A lock is never taken over because of its age; the lock of an instance that died is
    // recognised by its process id and taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        NotifyFirst();
        return false;
    }
    // We hold the lock, so a socket of that name can only be left over from a crash.
    QLocalServer::removeServer(key_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        emit RaiseRequested();
    });
    // Without the socket the guard still works; later instances then only end.
    server_->listen(key_);
    return true;
}

void TSingleInstance::NotifyFirst() const {
    const QDeadlineTimer deadline(NotifyTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(200)) {
            socket.waitForDisconnected(500);
            return;
        }
        QThread::msleep(50);
    }
}

} // namespace porteval
