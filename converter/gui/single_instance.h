#pragma once
// TSingleInstance: one running converter per user. The first instance holds a lock (a named
// mutex of the session on Windows, a lock file elsewhere) and listens on a local socket (a named
// pipe on Windows); a later instance finds the lock taken, asks the first one through the socket
// to bring its window to the front, and ends.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace porteval {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and the socket (letters, digits, '-' and '_'); every instance of one
    // program for one user must use the same key (DefaultKey).
    explicit TSingleInstance(const QString& key, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // The running executable's file name without extension, in upper case, followed by the
    // user's id: "PORTEVAL-1000" (a security identifier on Windows: "PORTEVAL-S-1-5-21-...").
    static QString DefaultKey();

    // Who runs this process, as the system knows the account: the real user id on Unix, the
    // account's security identifier on Windows; only letters, digits, '-' and '_'.
    static QString UserId();

    // True when this is the only instance: it keeps the lock until it is destroyed and raises
    // RaiseRequested whenever a later instance starts. False when another instance holds the
    // lock; that instance has then been asked to come to the front (as far as it answers within
    // a couple of seconds).
    bool TryBecomeFirst();

signals:
    // A later instance has started and ended: bring the window to the front.
    void RaiseRequested();

private:
    void NotifyFirst() const;

    class TLock;

    QString key_;
    std::unique_ptr<TLock> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace porteval
