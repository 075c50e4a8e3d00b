#pragma once
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Xml.h"
#include "data/net/Communicator.h"
#include "data/records/SkillRegistries.h"

namespace tavrel {

// What a service form sends and gets back, apart from its widgets: the
// parameters from the form's values, the request (an absolute "http://"
// address as it stands, any other path under the signed-in user's path with
// the session id), and the results of the last reply, each a map of its XML
// attributes.
class ServiceQuery : public QObject, public CommunicatorDelegate {
    Q_OBJECT
public:
    static constexpr const char* kRequestId = "perfromRequest";
    static constexpr const char* kLoadingMessage = "Performing Request ...";

    // One result: every XML attribute of a result element, name to text.
    using Result = QMap<QString, QString>;
    // The value a field holds for a parameter id (nothing when it has none).
    using ValueOf = std::function<std::optional<QString>(const QString& paramID)>;

    // One "param" element.
    struct Param {
        QString id;
        QString label;
        QString type;
    };

    // Where the request goes and how.
    struct Route {
        QString path;
        bool authenticated = false;
        bool rest = false;
    };

    explicit ServiceQuery(const ServiceDefinition& definition, HttpClient* client = nullptr);
    ~ServiceQuery() override;

    const QString& serviceID() const { return serviceID_; }
    const QString& requestLabel() const { return requestLabel_; }
    const QString& servicePath() const { return servicePath_; }
    const QString& resultRefID() const { return resultRefID_; }
    const QString& resultQualifier() const { return resultQualifier_; }
    const QList<Param>& params() const { return params_; }

    static Route routeFor(const QString& servicePath);
    // In parameter order; a parameter without id, without value or with an
    // empty value is left out.
    RequestParams parametersFrom(const ValueOf& valueOf) const;

    // Sends the query with the current values. Always possible: the form
    // keeps its send button enabled whatever the fields hold.
    void perform(const ValueOf& valueOf);
    // Stops a query in flight (its reply is no longer wanted).
    void cancel();

    const QList<Result>& results() const { return results_; }
    // The text a result's row shows (empty when it lacks the attribute).
    QString resultText(int row) const { return results_.value(row).value(resultRefID_); }
    void clearResults();
    // The results of a reply body: the root's children named by the
    // qualifier, in document order; none when the body does not parse.
    static QList<Result> readResults(const QByteArray& body, const QString& qualifier);

    // CommunicatorDelegate.
    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override;

signals:
    void resultsChanged();

private:
    QString serviceID_;
    QString requestLabel_;
    QString servicePath_;
    QString resultRefID_;
    QString resultQualifier_;
    QList<Param> params_;
    QList<Result> results_;
    std::unique_ptr<Communicator> comm_;
};

}  // namespace tavrel
