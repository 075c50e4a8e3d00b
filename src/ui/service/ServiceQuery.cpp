/*
 * Turns a service definition and a set of form values into one GET request, and its XML reply into
 * a list of attribute maps. The definition's texts are copied at construction. perform() picks the
 * route and gathers the parameters, then finishedWithData() replaces the results and signals the
 * change.
 */
#include "ui/service/ServiceQuery.h"

#include "data/net/RequestUrl.h"

namespace tavrel {

ServiceQuery::ServiceQuery(const ServiceDefinition& definition, HttpClient* client)
    : serviceID_(definition.serviceID()),
      requestLabel_(definition.requestLabel()),
      servicePath_(definition.servicePath()),
      resultRefID_(definition.resultRefID()),
      resultQualifier_(definition.resultQualifier()),
      comm_(std::make_unique<Communicator>(client)) {
    // Parameters without an id are kept here, so the list matches the definition entry for entry;
    // they are skipped when the request is built.
    for (const XmlElementCopy& p : definition.serviceParams()) {
        const XmlElement e = p.element();
        params_.append({e.attribute("id"), e.attribute("label"), e.attribute("type")});
    }
}

// The body runs while comm_ still exists, so requests that name this object as their delegate are
// stopped before it goes.
ServiceQuery::~ServiceQuery() { comm_->stopAllFetchers(); }

ServiceQuery::Route ServiceQuery::routeFor(const QString& servicePath) {
    // An absolute address is another service's: it goes as it stands,
    // without the user's session.
    if (servicePath.startsWith(QLatin1String("http://"))) return {servicePath, false, false};
    // The slash before the service path is added here: "books/find" ends up as "/users/", the
    // placeholder, then "/books/find".
    return {QStringLiteral("/users/") + QLatin1String(requesturl::kUserNamePlaceholder) + QLatin1Char('/') + servicePath,
            true, true};
}

RequestParams ServiceQuery::parametersFrom(const ValueOf& valueOf) const {
    RequestParams out;
    for (const Param& p : params_) {
        if (p.id.isEmpty()) continue;
        // Calling an empty std::function throws, so it is tested first; without one, no parameters
        // are sent.
        const std::optional<QString> value = valueOf ? valueOf(p.id) : std::nullopt;
        if (!value || value->isEmpty()) continue;
        out.append({p.id, *value});
    }
    return out;
}

void ServiceQuery::perform(const ValueOf& valueOf) {
    const Route route = routeFor(servicePath_);
    // Not secure: the service's own definition decides, and the request
    // layer still moves anything carrying the session to HTTPS.
    comm_->sendRequest(this, route.path, QStringLiteral("GET"), parametersFrom(valueOf), std::nullopt,
                       QLatin1String(kRequestId), QLatin1String(kLoadingMessage), false, route.authenticated,
                       route.rest);
}

void ServiceQuery::cancel() { comm_->stopAllFetchers(); }

void ServiceQuery::clearResults() {
    // An already empty list sends no signal, so listeners are not made to reload for nothing.
    if (results_.isEmpty()) return;
    results_.clear();
    emit resultsChanged();
}

// With qualifier "item", a root holding two item elements named A and B gives two maps, each with
// its own "name" entry. An empty qualifier gives no results.
QList<ServiceQuery::Result> ServiceQuery::readResults(const QByteArray& body, const QString& qualifier) {
    QList<Result> out;
    const XmlDocument doc = XmlDocument::parse(body);
    if (doc.isNull() || qualifier.isEmpty()) return out;
    const QByteArray name = qualifier.toUtf8();
    for (const XmlElement& e : doc.root().children(name.constData())) {
        Result r;
        for (const auto& [key, value] : e.attributes()) r.insert(key, value);
        out.append(r);
    }
    return out;
}

void ServiceQuery::finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant&,
                                    const QString& requestId) {
    // A reply under another request id leaves the current results untouched.
    if (requestId != QLatin1String(kRequestId)) return;
    // A new reply replaces the list, whatever it holds.
    results_ = readResults(data, resultQualifier_);
    emit resultsChanged();
}

}  // namespace tavrel
