#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace lumo::server::app {

// One server per data folder: a server started on a folder that another one serves asks the
// older one to exit and takes over. Servers on different folders run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Ends an older server on the same folder (waiting up to `timeoutMs`) and claims the folder.
    bool claim(int timeoutMs = 15000);
    // Why claim() failed when it was not another server holding on (say the socket's folder
    // cannot be written); empty otherwise.
    QString errorString() const { return m_error; }

    static QString keyFor(const QString& dataFolder);
    // True while a server serves the folder (asks nothing of it).
    static bool isHeld(const QString& dataFolder);

signals:
    // Another server on the same folder wants it.
    void exitRequested();

private:
    QString m_key;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

} // namespace lumo::server::app
