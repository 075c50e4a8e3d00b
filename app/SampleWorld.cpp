/*
 * Prepares the process for a sample run and undoes it afterwards: the constructor swaps the
 * documents variable, start() brings the server up and overrides the settings with its address,
 * and the destructor puts things back. Environment and settings are shared by the whole process,
 * so two objects alive at once would disturb each other.
 */
#include "SampleWorld.h"

#include "SampleServer.h"
#include "core/Settings.h"

namespace tavrel {

SampleWorld::SampleWorld(Server server) : oldDocuments_(qgetenv("TAVREL_DOCUMENTS_DIR")) {
    qputenv("TAVREL_DOCUMENTS_DIR", documents_.path().toUtf8());
    if (server == Server::InProcess) server_ = std::make_unique<sample::SampleServer>();
}

SampleWorld::~SampleWorld() {
    // Stopped before the overrides and the folder variable it ran with are taken away.
    server_.reset();
    DeploymentSettings::instance().clearOverrides();
    // Null means the variable was not set at all; one set to an empty text is put back as empty.
    if (oldDocuments_.isNull())
        qunsetenv("TAVREL_DOCUMENTS_DIR");
    else
        qputenv("TAVREL_DOCUMENTS_DIR", oldDocuments_);
}

bool SampleWorld::start(QString* error) {
    if (!server_) {
        if (!documents_.isValid() && error) *error = documents_.errorString();
        return documents_.isValid();
    }
    if (!documents_.isValid() || !server_->isValid() || !server_->listen(0, 0)) {
        if (error) *error = server_->errorString();
        return false;
    }
    auto& settings = DeploymentSettings::instance();
    settings.setOverride(QStringLiteral("server/host"), QStringLiteral("127.0.0.1"));
    // The ports are read after listen(0, 0), which picks free ones.
    settings.setOverride(QStringLiteral("server/httpPort"), server_->httpPort());
    settings.setOverride(QStringLiteral("server/httpsPort"), server_->httpsPort());
    settings.setOverride(QStringLiteral("tls/caFile"),
                         sample::SampleServer::defaultTlsDir() + QStringLiteral("/ca.pem"));
    // No advertising service runs beside the in-process server: advertising
    // is switched off rather than asking one that is not there.
    settings.setOverride(QStringLiteral("ads/apiKey"), QString());
    return true;
}

}  // namespace tavrel
