#include "data/net/ResourceHandler.h"

#include <QStringDecoder>

#include "core/Log.h"
#include "data/net/SessionBridge.h"
#include "data/records/TavrelAlertMessage.h"

namespace tavrel {

ResourceHandler::ResourceHandler() = default;
ResourceHandler::~ResourceHandler() = default;

void ResourceHandler::fetchResourceByPath(const QString& path, const QString& type,
                                          const ResourceComponent& component) {
    fetch(path, type, component, true);
}

void ResourceHandler::fetchResourceByPathWithoutCaching(const QString& path, const QString& type,
                                                        const ResourceComponent& component) {
    fetch(path, type, component, false);
}

void ResourceHandler::fetch(const QString& path, const QString& type, const ResourceComponent& component,
                            bool useCache) {
    if (path.isEmpty()) return;
    auto handler = std::make_shared<ResourceHandler>();
    handler->resourcePath_ = path;
    handler->resourceType_ = type;
    handler->component_ = component;
    if (useCache) {
        if (std::optional<QByteArray> cached = netsession::cachedResource(path)) {
            handler->_setResourceDataIntoComponent(*cached);
            return;
        }
    }
    // The running request keeps the handler (and so its component) alive.
    handler->comm_.setOwnerWhileBusy(handler);
    handler->comm_.sendRequest(handler.get(), path, QStringLiteral("GET"), {}, std::nullopt,
                               QLatin1String(kRequestId), QString(), false, false, false);
}

void ResourceHandler::_setResourceDataIntoComponent(const QByteArray& data) {
    if (resourceType_ == QLatin1String("image")) {
        if (component_.setImage) component_.setImage(QImage::fromData(data));
    } else if (resourceType_ == QLatin1String("text")) {
        if (!component_.setText) return;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(data);
        // Text that is not valid UTF-8 reaches the component as no text.
        if (decoder.hasError()) text = QString();
        component_.setText(text);
    }
}

void ResourceHandler::finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant&,
                                       const QString& requestId) {
    if (requestId != QLatin1String(kRequestId)) return;
    _setResourceDataIntoComponent(data);
    netsession::cacheResource(resourcePath_, data);
}

bool ResourceHandler::failedWithError(const TavrelAlertMessage& error, const QVariant&, const QString&) {
    logWarning("Resources", QStringLiteral("could not fetch %1: %2").arg(resourcePath_, error.oneLineDescription()));
    return true;
}

}  // namespace tavrel
