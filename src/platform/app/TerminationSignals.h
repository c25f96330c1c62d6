#pragma once

#include <QObject>

#include <memory>

namespace quorvel {

// SIGTERM and SIGINT (a shutdown, a logout, Ctrl+C in a terminal) turned into a Qt signal, so
// that the window closes as its close box would close it: it commits and disconnects before
// the program ends. The handler only writes the signal's number to a socket that the event loop
// watches; nothing else can safely run inside it. The database server's client library may put
// handlers of its own on these signals when it connects (they drop the connections and leave
// the program running), so install() is called again after every connect.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // The handlers that were in place before are put back.
    ~TerminationSignals() override;

    // Makes this object's handler the one for SIGTERM and SIGINT again.
    void install();

signals:
    void received(int signalNumber);

private:
    struct Handlers; // the platform's part; none where there are no such signals
    std::unique_ptr<Handlers> handlers_;
};

} // namespace quorvel
