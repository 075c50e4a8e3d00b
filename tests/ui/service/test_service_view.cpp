/*
 * Drives a ServiceView, a form that queries a service and lists what comes back, with replies
 * given by hand. Section 0 of its table holds the form fields and section 1 the results of the
 * latest reply. Sending turns the fields into a request, an answer fills section 1, and a tapped
 * row hands its result to the controller through dismissService(). Cancel leaves through
 * hideService() instead, and both ways out empty the form and the list.
 */
#include "data/models/ModelTestSupport.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/service/ServiceView.h"

using namespace tavrel;

namespace {

// Records the two ways out of the view separately: a cancel raises hidden, a picked result is
// added to chosen.
class Screen : public ServiceViewProtocol {
public:
    void hideService(ServiceView*) override { ++hidden; }
    void dismissService(ServiceView*, const QMap<QString, QString>& result) override { chosen.append(result); }
    int hidden = 0;
    QList<QMap<QString, QString>> chosen;
};

class ServiceViewTest : public test::ModelTest {
protected:
    // The base set-up runs first because the view is given a pointer to http(). The three
    // parameters of the definition become the three rows of section 0.
    void SetUp() override {
        test::ModelTest::SetUp();
        kit::setAnimationScale(0);
        const XmlDocument doc = XmlDocument::parse(QByteArray(
            "<service serviceID=\"city_lookup\" requestLabel=\"Search\" servicePath=\"lookup/cities\" "
            "resultRefID=\"name\" resultQualifier=\"city\"><param id=\"name\" label=\"City\" type=\"Text\"/>"
            "<param id=\"country\" label=\"Country\" type=\"Text\"/><param id=\"site\" label=\"Site\" type=\"Url\"/>"
            "</service>"));
        view = std::make_unique<ServiceView>(*ServiceDefinition::initWithXMLElement(doc.root()), nullptr, &http());
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(320, 392);
        view->setTavrelController(&screen);
        view->show();
        view->viewDidAppear();
    }
    // The view is destroyed before the base tear-down because it was given a pointer to http().
    void TearDown() override {
        view.reset();
        test::ModelTest::TearDown();
    }
    FormField* field(const char* id) { return view->formFieldContainer().getFormFieldForID(QString::fromLatin1(id)); }
    void answer(const QByteArray& cities) { http().last().succeedXml("<cities>" + cities + "</cities>"); }
    QStringList rows() {
        QStringList out;
        for (int r = 0; r < view->table()->numberOfRows(1); ++r)
            out << view->table()->cellForRow({1, r})->textLabel()->text();
        return out;
    }

    Screen screen;
    std::unique_ptr<ServiceView> view;
};

}  // namespace

TEST_F(ServiceViewTest, TheFormSendsWhatItsFieldsHoldAndListsTheResults) {
    EXPECT_EQ(view->rightBarButton()->text(), QStringLiteral("Search"));
    EXPECT_EQ(view->table()->numberOfRows(0), 3);
    EXPECT_EQ(field("site")->tavrelControl()->getContentValue(), QStringLiteral("http://"));
    EXPECT_EQ(field("name")->tavrelControl()->getContentValue(), QString(""));

    // The send button works with every field empty: no parameter of theirs goes.
    EXPECT_TRUE(view->rightBarButton()->isEnabled());
    field("site")->tavrelControl()->setContentValue(QString(""));
    view->rightBarButton()->trigger();
    EXPECT_FALSE(test::sent(http().last()).has("name"));
    EXPECT_FALSE(test::sent(http().last()).has("site"));
    answer("<city name=\"Lisbon\" country=\"Portugal\"/><city name=\"Porto\" country=\"Portugal\"/>");
    EXPECT_EQ(rows(), (QStringList{"Lisbon", "Porto"}));
    // The rows were laid out again: every parameter still shows its field.
    for (const char* id : {"name", "country", "site"}) EXPECT_TRUE(field(id)->isVisibleTo(view.get())) << id;

    field("name")->tavrelControl()->setContentValue(QStringLiteral("Par"));
    view->performRequest();
    const test::Sent s = test::sent(http().last());
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/lookup/cities"));
    EXPECT_EQ(s.param("name"), QStringLiteral("Par"));
    // country is still empty, so the second request carries name=Par without it.
    EXPECT_FALSE(s.has("country"));
    answer("<city name=\"Paris\" country=\"France\" photo=\"/icons/sight.png\"/>");
    EXPECT_EQ(rows(), QStringList{"Paris"});

    // A tapped result goes back whole; the form forgets the query.
    view->table()->cellForRow({1, 0})->click();
    ASSERT_EQ(screen.chosen.size(), 1);
    // photo comes back although the form has no such parameter: a result is the element's whole
    // set of attributes, not just those the form asks for.
    EXPECT_EQ(screen.chosen[0], (QMap<QString, QString>{{"name", "Paris"}, {"country", "France"}, {"photo", "/icons/sight.png"}}));
    EXPECT_EQ(view->table()->numberOfRows(1), 0);
    EXPECT_EQ(field("name")->tavrelControl()->getContentValue(), QString(""));
}

TEST_F(ServiceViewTest, CancelForgetsTheQueryAndALateReply) {
    field("name")->tavrelControl()->setContentValue(QStringLiteral("Lis"));
    view->performRequest();
    answer("<city name=\"Lisbon\"/>");
    view->performRequest();
    // The second request is left unanswered, and late keeps hold of it so that its state can be
    // read after the cancel.
    auto late = http().fetches.back();
    view->leftBarButton()->trigger();
    EXPECT_EQ(screen.hidden, 1);
    // This removes the Lisbon row that the first reply had brought.
    EXPECT_EQ(view->table()->numberOfRows(1), 0);
    EXPECT_FALSE(late->isRunning());
    // Shown again: empty fields, no results.
    view->viewDidAppear();
    EXPECT_EQ(field("name")->tavrelControl()->getContentValue(), QString(""));
    // A cancel must not look like a choice, so nothing may have gone through dismissService().
    EXPECT_TRUE(screen.chosen.isEmpty());
}
