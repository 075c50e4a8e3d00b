/*
 * Runs ResourceHandler against a fake HTTP client and follows a resource from the request, through
 * decoding, to the setters of the component that asked for it. Replies are given by hand: a test
 * starts a fetch, calls succeed or fail on the latest one, and looks at what its Receiver
 * collected. fetchResourceByPath tries TavrelCache first and asks the server only when no readable
 * copy is there, whereas fetchResourceByPathWithoutCaching asks even if one exists. A readable
 * text or image fetched either way ends up in the cache.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include "NetTestSupport.h"
#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/ResourceHandler.h"
#include "data/session/TavrelCache.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Makes a genuine PNG of the given size, so a test can recognise a delivered image by its
// dimensions alone.
QByteArray pngBytes(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Plays the part of whatever shows the resource, and lists each setter call so that both number
// and order can be checked. The setters capture this, so a Receiver must outlive the replies to
// its fetches.
struct Receiver {
    QList<QImage> images;
    QList<QString> texts;
    ResourceComponent component(bool takesText = true) {
        ResourceComponent c;
        c.keep = keep;
        c.setImage = [this](const QImage& i) { images.append(i); };
        // Without text support the setter stays an empty function, which the handler has to test
        // for before calling.
        if (takesText) c.setText = [this](const QString& t) { texts.append(t); };
        return c;
    }
    // Each component gets a copy of this pointer. Once a test drops its own copy, a weak pointer
    // tells whether the handler still holds the component.
    std::shared_ptr<int> keep = std::make_shared<int>(1);
};

class ResourceHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = DeploymentSettings::instance();
        // Fixes the host and port that the expected URLs contain.
        s.setOverride("server/host", "srv.test");
        s.setOverride("server/httpPort", 8080);
    }
    // The settings instance outlives the fixture, so overrides left behind would leak into later
    // tests.
    void TearDown() override { DeploymentSettings::instance().clearOverrides(); }
    test::TempFolders folders;
    fakes::InstalledFakes fakes;
    Receiver receiver;
};

}  // namespace

TEST_F(ResourceHandlerTest, RequestsPlainHttpUnderTheBasePathWithoutSession) {
    ResourceHandler::fetchResourceByPathWithoutCaching("/resources/terms.txt", "text", receiver.component());
    ASSERT_EQ(fakes.http.fetches.size(), 1u);
    const HttpRequest& r = fakes.http.last().request();
    // TZ right after the question mark shows that nothing, a session id included, comes before it.
    // Only the start is compared, as the rest holds location and client values.
    EXPECT_TRUE(r.url.startsWith("http://srv.test:8080/Pelmora/resources/terms.txt?TZ=0&long="));
    EXPECT_FALSE(r.url.contains("sessionId"));
    EXPECT_TRUE(r.header("at").isNull());
    EXPECT_EQ(r.method, QStringLiteral("GET"));
    EXPECT_EQ(fakes.http.last().userData.value("requestIdKey").toString(), QStringLiteral("fetchResource"));
    EXPECT_TRUE(fakes.coordinator.dialogs.isEmpty());  // no loading message

    fakes.http.last().succeed("Be kind.");
    EXPECT_EQ(receiver.texts, (QList<QString>{"Be kind."}));
}

TEST_F(ResourceHandlerTest, AbsolutePathIsFetchedFromThatUrl) {
    ResourceHandler::fetchResourceByPathWithoutCaching("http://cdn.test/icons/a.png", "image", receiver.component());
    ASSERT_EQ(fakes.http.fetches.size(), 1u);
    // The configured host and base path are not used for a full http URL; the usual TZ and client
    // parameters are still added.
    EXPECT_TRUE(fakes.http.last().request().url.startsWith("http://cdn.test/icons/a.png?TZ=0&"));
    EXPECT_TRUE(fakes.http.last().request().url.endsWith("&"));
}

// A null and an empty path are treated alike: no request goes out and no setter is called, so a
// caller gets no sign that nothing will come.
TEST_F(ResourceHandlerTest, MissingPathIsIgnored) {
    ResourceHandler::fetchResourceByPath(QString(), "image", receiver.component());
    ResourceHandler::fetchResourceByPathWithoutCaching("", "text", receiver.component());
    EXPECT_TRUE(fakes.http.fetches.empty());
    EXPECT_TRUE(receiver.images.isEmpty());
    EXPECT_TRUE(receiver.texts.isEmpty());
}

TEST_F(ResourceHandlerTest, DeliversWhatTheTypeAsksFor) {
    // The images and texts fields are the expected numbers of setter calls, and nullResult says
    // whether the delivered value is null. A body that cannot be decoded still causes one call,
    // with a null value; an unknown type or a missing setter causes none.
    struct Case {
        const char* name;
        QString type;
        QByteArray body;
        bool takesText;
        int images;
        int texts;
        bool nullResult;
    };
    const QList<Case> cases = {
        {"image", "image", pngBytes(3, 2), true, 1, 0, false},
        {"undecodable image arrives as no image", "image", "not a picture", true, 1, 0, true},
        {"text", "text", "Hello \xc3\xa9", true, 0, 1, false},
        {"invalid UTF-8 arrives as no text", "text", "bad \xff\xfe", true, 0, 1, true},
        {"component without a text setter", "text", "Hello", false, 0, 0, false},
        {"other type delivers nothing", "sound", "x", true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Receiver per case starts the counts at zero. It may live inside the loop because
        // the reply is given in the same round.
        Receiver r;
        ResourceHandler::fetchResourceByPathWithoutCaching("/resources/x", c.type, r.component(c.takesText));
        fakes.http.last().succeed(c.body);
        EXPECT_EQ(r.images.size(), c.images);
        EXPECT_EQ(r.texts.size(), c.texts);
        if (c.images == 1) {
            EXPECT_EQ(r.images[0].isNull(), c.nullResult);
            if (!c.nullResult) {
                EXPECT_EQ(r.images[0].size(), QSize(3, 2));
            }
        }
        if (c.texts == 1) {
            EXPECT_EQ(r.texts[0].isNull(), c.nullResult);
            if (!c.nullResult) {
                EXPECT_EQ(r.texts[0], QString::fromUtf8(c.body));
            }
        }
    }
}

TEST_F(ResourceHandlerTest, HandlerAndComponentLiveUntilTheReply) {
    std::weak_ptr<int> keep = receiver.keep;
    ResourceHandler::fetchResourceByPathWithoutCaching("/resources/x", "text", receiver.component());
    // From here on the handler's component holds the only strong reference, so the weak pointer
    // expires exactly when the handler lets go of it.
    receiver.keep.reset();
    EXPECT_FALSE(keep.expired());  // the handler holds its component
    fakes.http.last().succeed("late");
    // Checked straight after the reply, with no event loop in between: the component must be
    // released by the time succeed returns.
    EXPECT_TRUE(keep.expired());
    EXPECT_EQ(receiver.texts.size(), 1);
}

// Unlike a reply that cannot be decoded, a failed request calls no setter at all, not even with a
// null value, so the component keeps showing what it had. It is released all the same.
TEST_F(ResourceHandlerTest, FailureLeavesTheComponentAsItWas) {
    test::LogCapture capture;
    std::weak_ptr<int> keep = receiver.keep;
    ResourceHandler::fetchResourceByPathWithoutCaching("/resources/x", "text", receiver.component());
    receiver.keep.reset();
    fakes.http.last().fail(404, "<error>no</error>");
    EXPECT_TRUE(receiver.texts.isEmpty());
    EXPECT_TRUE(capture.contains("could not fetch /resources/x"));  // one plain line, with what
    EXPECT_TRUE(keep.expired());
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());  // handled by the fetcher, no dialog
    ASSERT_EQ(fakes.coordinator.emotions.size(), 1);           // but shame is raised
}

TEST_F(ResourceHandlerTest, CachedResourceIsDeliveredAtOnceWithoutARequest) {
    const QByteArray png = pngBytes(4, 4);
    // Puts the entry in place beforehand, so the fetch below can be served without the fake client
    // being touched.
    TavrelCache::cacheResourceData(png, "/icons/skill3.png");
    ResourceHandler::fetchResourceByPath("/icons/skill3.png", "image", receiver.component());
    EXPECT_TRUE(fakes.http.fetches.empty());
    ASSERT_EQ(receiver.images.size(), 1);  // before the call returned
    EXPECT_EQ(receiver.images[0].size(), QSize(4, 4));
}

// The first fetch finds no copy and stores "Terms v1". The second asks although that copy exists,
// and its reply overwrites the entry. The third is served from the cache, so the fetch count stays
// at 2 while a third text arrives.
TEST_F(ResourceHandlerTest, FetchedResourcesAreCachedAndUncachedFetchesAlwaysAsk) {
    ResourceHandler::fetchResourceByPath("/resources/terms.txt", "text", receiver.component());
    ASSERT_EQ(fakes.http.fetches.size(), 1u);
    fakes.http.last().succeed("Terms v1");
    ResourceHandler::fetchResourceByPathWithoutCaching("/resources/terms.txt", "text", receiver.component());
    ASSERT_EQ(fakes.http.fetches.size(), 2u);
    fakes.http.last().succeed("Terms v2");
    // The cached entry now answers with the latest copy, without asking.
    ResourceHandler::fetchResourceByPath("/resources/terms.txt", "text", receiver.component());
    EXPECT_EQ(fakes.http.fetches.size(), 2u);
    EXPECT_EQ(receiver.texts, (QList<QString>{"Terms v1", "Terms v2", "Terms v2"}));
}

// Storing does not depend on delivery: the reply is kept even though no setter was there to take
// it.
TEST_F(ResourceHandlerTest, TextForAComponentWithoutTheSetterIsStillCached) {
    ResourceHandler::fetchResourceByPath("/help/skill3.txt", "text", receiver.component(false));
    fakes.http.last().succeed("Say next.");
    // The fallback turns a missing entry into an empty array, so the comparison fails cleanly
    // instead of reading an absent value.
    EXPECT_TRUE(receiver.texts.isEmpty());
    EXPECT_EQ(TavrelCache::getCachedDataForResourcePath("/help/skill3.txt").value_or(QByteArray()),
              QByteArray("Say next."));
}

// A cached copy that cannot be read as its type is dropped with one warning
// line and fetched again; what the server sends back good is cached in its
// place, and a reply that cannot be read is not cached at all.
TEST_F(ResourceHandlerTest, DamagedCachedCopiesAreFetchedAgainAndUnreadableRepliesAreNotCached) {
    struct Case {
        const char* name;
        QString type;
        QByteArray cached;  // what lies in the cache
        QByteArray reply;   // what the server sends when asked
        bool asks;          // the cached copy is not used
        bool replyCached;   // the reply replaces the cached copy
    };
    const QByteArray png = pngBytes(5, 3);
    // Valid UTF-8, but a web page sent in place of the text, which counts as unreadable for the
    // text type. Markup as such is no obstacle: the <help> case below is accepted.
    const QByteArray html = "<!DOCTYPE html>\n<html><body>Bad gateway</body></html>";
    // In the rows with asks false the reply is never sent. Text is refused when it is empty, is
    // not valid UTF-8, holds binary bytes or is a web page. The binary sample gives its length of
    // 4 because the zero byte would otherwise end the string after "a".
    const QList<Case> cases = {
        {"good image", "image", png, png, false, false},
        {"junk image, good reply", "image", "not a picture", png, true, true},
        {"empty image, good reply", "image", "", png, true, true},
        {"junk image, junk reply", "image", "not a picture", "still not one", true, false},
        {"good text", "text", "Say next.", "Say next.", false, false},
        {"text with invalid UTF-8, good reply", "text", "bad \xff\xfe", "Say next.", true, true},
        {"binary text, good reply", "text", QByteArray("a\0b\x01", 4), "Say next.", true, true},
        {"web page for text, good reply", "text", html, "Say next.", true, true},
        {"empty text, web page reply", "text", "", html, true, false},
        {"XML text is text", "text", "<help>Say next.</help>", "x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share this path, so each one first overwrites whatever the previous case left
        // there.
        const QString path = QStringLiteral("/icons/case.bin");
        TavrelCache::cacheResourceData(c.cached, path);
        // A copy that was never written would lead to a request as well, and the damaged cases
        // would then pass without testing any damage.
        ASSERT_TRUE(QFileInfo(TavrelCache::cachePathForResource(path)).isFile());
        // Drops the fetches of earlier cases, so the count below is 0 or 1 for this case alone.
        fakes.http.fetches.clear();
        // Created anew in each round, so the warnings counted below belong to this case only.
        test::LogCapture log;
        Receiver r;
        ResourceHandler::fetchResourceByPath(path, c.type, r.component());
        ASSERT_EQ(fakes.http.fetches.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(log.lines().filter("could not be read").size(), c.asks ? 1 : 0) << log.lines().join(" | ").toStdString();
        if (!c.asks) {
            EXPECT_EQ(r.images.size() + r.texts.size(), 1);  // delivered from the cache at once
            continue;
        }
        EXPECT_TRUE(r.images.isEmpty() && r.texts.isEmpty());  // nothing damaged reaches the screen
        // Looked up before the reply is given, which shows that the damaged copy is removed when
        // it is found and not merely overwritten later.
        EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath(path)) << "the damaged copy stays";
        fakes.http.last().succeed(c.reply);
        const std::optional<QByteArray> now = TavrelCache::getCachedDataForResourcePath(path);
        if (c.replyCached) {
            // The fallback "none" differs from every reply in the table, so a missing entry cannot
            // pass for a match.
            EXPECT_EQ(now.value_or(QByteArray("none")), c.reply);
            if (c.type == "image") {
                ASSERT_EQ(r.images.size(), 1);
                EXPECT_EQ(r.images[0].size(), QSize(5, 3));
            } else {
                EXPECT_EQ(r.texts, (QList<QString>{"Say next."}));
            }
        } else {
            // With the damaged copy already gone and the reply refused, the path has no entry
            // left, so a later cached fetch would ask the server again.
            EXPECT_FALSE(now) << "an unreadable reply was cached";
            EXPECT_EQ(log.lines().filter("not caching").size(), 1);
        }
    }
}
