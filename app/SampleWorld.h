#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavrel {

namespace sample {
class SampleServer;
}

// The sample server in-process on free 127.0.0.1 ports, the program's
// settings pointed at it, and a documents folder of its own, so a tour of
// the program never touches the user's. With FromSettings no server is
// started: the program talks to the one its deployment settings name (an
// installed sample server, for one).
class SampleWorld {
public:
    enum class Server { InProcess, FromSettings };
    explicit SampleWorld(Server server = Server::InProcess);
    ~SampleWorld();
    bool start(QString* error);
    sample::SampleServer& server() { return *server_; }  // InProcess only

private:
    QTemporaryDir documents_;
    QByteArray oldDocuments_;
    std::unique_ptr<sample::SampleServer> server_;
};

}  // namespace tavrel
