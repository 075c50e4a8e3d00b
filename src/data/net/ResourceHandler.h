#pragma once
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "data/net/Communicator.h"

namespace tavrel {

// The receiver of a resource: whatever the caller needs kept alive until the
// reply, and its setter for the resource's type. A receiver without a text
// setter does not take texts.
struct ResourceComponent {
    std::shared_ptr<void> keep;
    std::function<void(const QImage&)> setImage;
    std::function<void(const QString&)> setText;
    bool isEmpty() const { return !keep && !setImage && !setText; }
};

// Fetches one resource (icon, picture, help page, terms) by its server path
// and hands it to a component: an image for the type "image", a text for
// "text". Each fetch is one short-lived handler that lives until its reply;
// every fetched resource is stored in the resource cache.
class ResourceHandler : public CommunicatorDelegate, public std::enable_shared_from_this<ResourceHandler> {
public:
    static constexpr const char* kRequestId = "fetchResource";

    // Looks in the cache first; a cached resource is delivered before the
    // call returns and nothing is requested.
    static void fetchResourceByPath(const QString& path, const QString& type, const ResourceComponent& component);
    // Always requests the resource (the result is cached all the same).
    static void fetchResourceByPathWithoutCaching(const QString& path, const QString& type,
                                                  const ResourceComponent& component);

    // Whether bytes are what a resource of the type should be: an image that
    // decodes, or plain UTF-8 text. Other types are taken as they come.
    static bool isReadable(const QByteArray& data, const QString& type);

    ResourceHandler();
    ~ResourceHandler() override;

    void _setResourceDataIntoComponent(const QByteArray& data);

    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override;
    bool failedWithError(const TavrelAlertMessage& error, const QVariant& userData, const QString& requestId) override;

    const QString& resourcePath() const { return resourcePath_; }
    const QString& resourceType() const { return resourceType_; }
    Communicator& comm() { return comm_; }
    const ResourceComponent& component() const { return component_; }
    void setResourcePath(const QString& v) { resourcePath_ = v; }
    void setResourceType(const QString& v) { resourceType_ = v; }
    void setComponent(const ResourceComponent& v) { component_ = v; }

private:
    static void fetch(const QString& path, const QString& type, const ResourceComponent& component, bool useCache);

    QString resourcePath_;
    QString resourceType_;
    Communicator comm_;
    ResourceComponent component_;
};

}  // namespace tavrel
