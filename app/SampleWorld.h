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
// the program never touches the user's.
class SampleWorld {
public:
    SampleWorld();
    ~SampleWorld();
    bool start(QString* error);
    sample::SampleServer& server() { return *server_; }

private:
    QTemporaryDir documents_;
    QByteArray oldDocuments_;
    std::unique_ptr<sample::SampleServer> server_;
};

}  // namespace tavrel
