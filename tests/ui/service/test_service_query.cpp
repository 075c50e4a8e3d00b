/*
 * Checks how a ServiceQuery builds its request from a service definition and how it reads the XML
 * reply into results. A test parses a small definition, calls perform() with a function that maps
 * a parameter id to a value, then reads the recorded request from http().last(). The reply is
 * given by hand on that same request with succeedXml() or fail(), so perform() has to run before
 * an answer. The results, the resultsChanged signal and the coordinator's dialogs show what became
 * of the reply.
 */
#include <QSignalSpy>

#include "data/models/ModelTestSupport.h"
#include "ui/service/ServiceQuery.h"

using namespace tavrel;

namespace {

// The path is put into the XML as it stands, so it must not hold quotes, ampersands or angle
// brackets. resultQualifier names the reply elements that count as results, here city, and
// resultRefID the attribute shown as a result's row text, here name.
std::shared_ptr<ServiceDefinition> definition(const QString& path) {
    const XmlDocument doc = XmlDocument::parse(QStringLiteral(
        "<service serviceID=\"city_lookup\" requestLabel=\"Search\" servicePath=\"%1\" resultRefID=\"name\" "
        "resultQualifier=\"city\"><param id=\"name\" label=\"City\" type=\"Text\"/>"
        "<param label=\"No id\" type=\"Text\"/><param id=\"country\" label=\"Country\" type=\"Text\"/></service>")
                                                  .arg(path));
    return ServiceDefinition::initWithXMLElement(doc.root());
}

class ServiceQueryTest : public test::ModelTest {};

}  // namespace

TEST_F(ServiceQueryTest, PathsWithAndWithoutHttpGoWhereTheyShould) {
    struct Case {
        const char* servicePath;
        const char* url;  // scheme, host and path the request goes to
        // Stands for two marks of the session at once: the sessionId parameter and the "at"
        // header.
        bool withSession;
    };
    const Case cases[] = {
        // A path of the application server: under the signed-in user, with the session.
        {"lookup/cities", "https://srv.test:8443/Pelmora/rest/users/demo/lookup/cities", true},
        // An absolute address goes as it stands, without the session.
        {"http://maps.test/find", "http://maps.test/find", false},
        {"http://maps.test:8081/cities/find", "http://maps.test:8081/cities/find", false},
    };
    for (const Case& c : cases) {
        ServiceQuery query(*definition(QString::fromLatin1(c.servicePath)));
        query.perform([](const QString&) { return std::optional<QString>(QStringLiteral("x")); });
        const QUrl url = QUrl::fromEncoded(http().last().request().url);
        // The query string is cut off for this comparison; sessionId and name are checked on their
        // own below.
        EXPECT_EQ(url.adjusted(QUrl::RemoveQuery).toString(), QString::fromLatin1(c.url)) << c.servicePath;
        EXPECT_EQ(test::sent(http().last()).has("sessionId"), c.withSession) << c.servicePath;
        bool token = false;
        for (const auto& h : http().last().request().headers) token = token || h.first == "at";
        EXPECT_EQ(token, c.withSession) << c.servicePath;
        EXPECT_EQ(http().last().request().method, QStringLiteral("GET"));
        EXPECT_EQ(test::sent(http().last()).param("name"), QStringLiteral("x"));
    }
}

TEST_F(ServiceQueryTest, EmptyOrMissingValuesSendNoParameter) {
    ServiceQuery query(*definition(QStringLiteral("lookup/cities")));
    struct Case {
        std::optional<QString> name, country;
        QStringList sent;
    };
    const QList<Case> cases = {
        {QStringLiteral("Lis"), QStringLiteral("Portugal"), {"name=Lis", "country=Portugal"}},
        {QStringLiteral("Lis"), QString(""), {"name=Lis"}},
        {std::nullopt, QStringLiteral("France"), {"country=France"}},
        {QString(""), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // A null optional and an empty string both drop their parameter: the second case sends
        // name=Lis alone, the third country=France alone.
        const RequestParams params = query.parametersFrom([&](const QString& id) {
            return id == QLatin1String("name") ? c.name : c.country;
        });
        QStringList got;
        for (const auto& p : params) got.append(p.first + '=' + p.second);
        EXPECT_EQ(got, c.sent);
        // The send button works whatever the fields hold.
        query.perform([&](const QString& id) { return id == QLatin1String("name") ? c.name : c.country; });
        const test::Sent s = test::sent(http().last());
        EXPECT_EQ(s.has("name"), c.sent.contains("name=Lis"));
        EXPECT_FALSE(s.has("")) << "a parameter without id is left out";
    }
}

TEST_F(ServiceQueryTest, ASecondReplyReplacesTheResultsAndEachResultIsWhole) {
    ServiceQuery query(*definition(QStringLiteral("lookup/cities")));
    QSignalSpy changed(&query, &ServiceQuery::resultsChanged);
    query.perform({});
    // The element named other does not match the qualifier city and is skipped, so three children
    // give two results.
    http().last().succeedXml(
        "<cities><city name=\"Lisbon\" country=\"Portugal\" photo=\"/icons/lisbon.png\"/>"
        "<other name=\"not a result\"/><city country=\"Nowhere\"/></cities>");
    ASSERT_EQ(query.results().size(), 2);
    EXPECT_EQ(query.resultText(0), QStringLiteral("Lisbon"));
    EXPECT_EQ(query.results().at(0),
              (ServiceQuery::Result{{"name", "Lisbon"}, {"country", "Portugal"}, {"photo", "/icons/lisbon.png"}}));
    // A result without the shown attribute has an empty row but is still there.
    EXPECT_EQ(query.resultText(1), QString());
    EXPECT_EQ(query.results().at(1).value("country"), QStringLiteral("Nowhere"));

    query.perform({});
    http().last().succeedXml("<cities><city name=\"Paris\" country=\"France\"/></cities>");
    ASSERT_EQ(query.results().size(), 1);
    EXPECT_EQ(query.resultText(0), QStringLiteral("Paris"));

    // A reply that does not parse leaves an empty list.
    query.perform({});
    http().last().succeedXml("<cities><city name=");
    EXPECT_TRUE(query.results().isEmpty());
    // Three replies give three signals, and the broken one that empties the list counts too.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ServiceQueryTest, AFailedQueryKeepsTheResultsAndTheServerMessageIsShown) {
    ServiceQuery query(*definition(QStringLiteral("lookup/cities")));
    query.perform({});
    http().last().succeedXml("<cities><city name=\"Lisbon\"/></cities>");
    const int dialogs = int(net.coordinator.dialogs.size());
    query.perform({});
    http().last().fail(404, "<error title=\"Not found\">There is no such service.</error>");
    // A failed request leaves the Lisbon row in place, unlike a successful reply with broken XML,
    // which clears the list.
    EXPECT_EQ(query.results().size(), 1);
    // Asserted before last() is read, which needs an entry. The message is the body of the error
    // element, not its title attribute.
    ASSERT_GT(net.coordinator.dialogs.size(), dialogs);
    EXPECT_EQ(net.coordinator.dialogs.last().request.message, QStringLiteral("There is no such service."));
}
