#include "converter/gui/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <vector>

#ifdef _WIN32
#include "platform/windows_api.h"
// (after windows.h, which they need)
#include <sddl.h>
#else
#include <unistd.h>
#endif

namespace porteval {

namespace {

// How long a later instance keeps trying to reach the first one, which may itself be starting.
constexpr int NotifyTimeoutMs = 2000;

#ifdef _WIN32
// The security identifier of the account the process runs as ("S-1-5-21-...-1001"), from the
// process's own token; empty if it cannot be read.
QString AccountSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return QString();
    QString sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(user->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}
#endif

} // namespace

QString TSingleInstance::UserId() {
#ifdef _WIN32
    // Account names can repeat (a local and a domain account); the SID cannot.
    QString id = AccountSid();
    if (id.isEmpty()) id = qEnvironmentVariable("USERNAME");
#else
    // The real user id: environment variables such as $USER can be unset, or equal for two
    // accounts (in containers, for one).
    QString id = QString::number(getuid());
#endif
    // Only characters that are safe in a file name and a socket name.
    QString safe;
    for (const QChar c : id) {
        safe += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
                    ? c
                    : QLatin1Char('_');
    }
    return safe;
}

#ifdef _WIN32

// A named mutex in the session's namespace. Windows releases it when the process that holds it
// ends, however it ends, so an instance that crashed never blocks the next start (a lock file
// names its holder by process id, and Windows hands process ids out again soon).
class TSingleInstance::TLock {
public:
    explicit TLock(const QString& key) {
        const std::wstring name = (QStringLiteral("Local\\") + key).toStdWString();
        handle_ = CreateMutexW(nullptr, FALSE, name.c_str());
        // Created by another instance that still runs; no handle at all (the name taken by an
        // object of another kind) also means that this one must not start.
        taken_ = handle_ == nullptr || GetLastError() == ERROR_ALREADY_EXISTS;
    }
    ~TLock() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

    bool Held() const { return !taken_; }

private:
    HANDLE handle_ = nullptr;
    bool taken_ = true;
};

#else

// A lock file in the temporary folder. It is never taken over because of its age; the lock of
// an instance that died is recognised by its process id and taken over.
class TSingleInstance::TLock {
public:
    explicit TLock(const QString& key)
        : file_(QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock"))) {
        file_.setStaleLockTime(0);
        held_ = file_.tryLock(0);
    }

    bool Held() const { return held_; }

private:
    QLockFile file_;
    bool held_ = false;
};

#endif

TSingleInstance::TSingleInstance(const QString& key, QObject* parent)
    : QObject(parent), key_(key) {}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
}

QString TSingleInstance::DefaultKey() {
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (program.isEmpty()) program = QStringLiteral("porteval");
    const QString user = UserId();
    return user.isEmpty() ? program.toUpper() : program.toUpper() + QLatin1Char('-') + user;
}

bool TSingleInstance::TryBecomeFirst() {
    lock_ = std::make_unique<TLock>(key_);
    if (!lock_->Held()) {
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
