#include "data/net/ResourceHandler.h"

#include <QStringDecoder>
#include <optional>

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
            if (isReadable(*cached, type)) {
                handler->_setResourceDataIntoComponent(*cached);
                return;
            }
            // A damaged copy would stay broken through every refresh and
            // restart: it goes, and the server's copy is fetched instead.
            logWarning("Resources", QStringLiteral("the cached %1 %2 could not be read; fetching it again")
                                        .arg(type, path));
            netsession::dropCachedResource(path);
        }
    }
    // The running request keeps the handler (and so its component) alive.
    handler->comm_.setOwnerWhileBusy(handler);
    handler->comm_.sendRequest(handler.get(), path, QStringLiteral("GET"), {}, std::nullopt,
                               QLatin1String(kRequestId), QString(), false, false, false);
}

namespace {

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(data);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// A text resource (a help page, the terms) is plain text: no binary control
// characters, and not a web page that some relay answered in its place.
bool isPlainText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') || u == 0x7f) return false;
    }
    const QString start = text.left(64).trimmed();
    return !start.startsWith(QLatin1String("<!doctype html"), Qt::CaseInsensitive) &&
           !start.startsWith(QLatin1String("<html"), Qt::CaseInsensitive);
}

}  // namespace

bool ResourceHandler::isReadable(const QByteArray& data, const QString& type) {
    if (type == QLatin1String("image")) return !QImage::fromData(data).isNull();
    if (type == QLatin1String("text")) {
        const std::optional<QString> text = utf8Text(data);
        return text && !text->trimmed().isEmpty() && isPlainText(*text);
    }
    return true;
}

void ResourceHandler::_setResourceDataIntoComponent(const QByteArray& data) {
    if (resourceType_ == QLatin1String("image")) {
        if (component_.setImage) component_.setImage(QImage::fromData(data));
    } else if (resourceType_ == QLatin1String("text")) {
        if (!component_.setText) return;
        // Text that cannot be read reaches the component as no text.
        const std::optional<QString> text = utf8Text(data);
        component_.setText(text && isPlainText(*text) ? *text : QString());
    }
}

void ResourceHandler::finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant&,
                                       const QString& requestId) {
    if (requestId != QLatin1String(kRequestId)) return;
    _setResourceDataIntoComponent(data);
    // What cannot be read is not kept: the next showing asks again.
    if (!isReadable(data, resourceType_)) {
        logWarning("Resources", QStringLiteral("the server's %1 %2 could not be read; not caching it")
                                    .arg(resourceType_, resourcePath_));
        return;
    }
    netsession::cacheResource(resourcePath_, data);
}

bool ResourceHandler::failedWithError(const TavrelAlertMessage& error, const QVariant&, const QString&) {
    logWarning("Resources", QStringLiteral("could not fetch %1: %2").arg(resourcePath_, error.oneLineDescription()));
    return true;
}

}  // namespace tavrel
