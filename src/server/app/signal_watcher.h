#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumo::server::app {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so that the server closes its
// sessions and databases cleanly instead of dying mid-write.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumo::server::app
