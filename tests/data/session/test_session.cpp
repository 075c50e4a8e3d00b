/*
 * Checks the process-wide session: the signed-in user, the attribute store, the location, the
 * linked services and the patch version kept in patch.ver. Values are set through one static call
 * and read through another, which shows what survives a logout and what falls back to null, zero
 * or a default. Because the state is static, the patch tests also reset it themselves in mid-test
 * to imitate a new start. They compare the returned version with the file in the documents folder,
 * since the two must agree.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <limits>

#include "SessionTestSupport.h"

using namespace tavrel;
using namespace tavrel::test;

namespace {

// A LocationRecord that returns the two numbers it was built with, so the location tests need no
// real position source.
class FixedLocation : public LocationRecord {
public:
    FixedLocation(double lat, double lon) : lat_(lat), lon_(lon) {}
    double latitude() const override { return lat_; }
    double longitude() const override { return lon_; }

private:
    double lat_, lon_;
};

}  // namespace

using Session = SessionTest;

TEST_F(Session, WithoutAUserAdsAreEnabledAndThereIsNoName) {
    EXPECT_FALSE(TavrelSession::getUser());
    // Checks for null, not just empty, so that having no user stays distinct from a user whose
    // name is an empty text.
    EXPECT_TRUE(TavrelSession::getUsername().isNull());
    EXPECT_TRUE(TavrelSession::getFirstname().isNull());
    EXPECT_TRUE(TavrelSession::getSessionID().isNull());
    EXPECT_TRUE(TavrelSession::isUserWithAdEnabled());
}

TEST_F(Session, TheSignedInUsersFieldsAndAdSwitch) {
    signIn("bob", false);
    EXPECT_EQ(TavrelSession::getUsername(), "bob");
    EXPECT_EQ(TavrelSession::getFirstname(), "First bob");
    EXPECT_EQ(TavrelSession::getSessionID(), "sid-bob");
    EXPECT_FALSE(TavrelSession::isUserWithAdEnabled());
    // A second sign-in replaces the first user, and the switch is read from whoever is current.
    signIn("ann", true);
    EXPECT_TRUE(TavrelSession::isUserWithAdEnabled());
    // A user without preferences (a copy) reads its switch as NO.
    auto copy = std::make_shared<User>();
    copy->setUserName("copy");
    TavrelSession::setUser(copy);
    // This is the opposite of the answer with no user at all, so a missing user and missing
    // preferences must be handled as separate cases.
    EXPECT_FALSE(TavrelSession::isUserWithAdEnabled());
}

TEST_F(Session, AttributesStoreReadAndRemoveButNeverStoreNothing) {
    TavrelSession::setAttributeForKey(TavrelSession::kActiveToken, QStringLiteral("tok"));
    EXPECT_EQ(TavrelSession::attribute<QString>(TavrelSession::kActiveToken), "tok");
    // Neither a null text nor an empty std::any erases what is stored, so clearing a value takes
    // removeAttributeForKey.
    TavrelSession::setAttributeForKey(TavrelSession::kActiveToken, QString());
    TavrelSession::setAttributeForKey(TavrelSession::kActiveToken, std::any());
    EXPECT_EQ(TavrelSession::attribute<QString>(TavrelSession::kActiveToken), "tok");
    TavrelSession::removeAttributeForKey(TavrelSession::kActiveToken);
    EXPECT_FALSE(TavrelSession::getAttributeForKey(TavrelSession::kActiveToken).has_value());
    // A patch version that is not a text reads as nothing.
    TavrelSession::setAttributeForKey(TavrelSession::kPatchVersion, std::any(42));
    // The held type decides: an int is not turned into the text "42".
    EXPECT_TRUE(TavrelSession::getPatchVersion().isNull());
    TavrelSession::setAttributeForKey(TavrelSession::kPatchVersion, QStringLiteral("7"));
    EXPECT_EQ(TavrelSession::getPatchVersion(), "7");
}

TEST_F(Session, LocationIsZeroUntilARecordIsStored) {
    EXPECT_EQ(TavrelSession::getLocationLatitude(), 0.0);
    EXPECT_EQ(TavrelSession::getLocationLongitude(), 0.0);
    // A record at 0, 0 would give the same two numbers, so this pointer is what tells that no
    // location is known.
    EXPECT_FALSE(TavrelSession::getLocationData());
    TavrelSession::setLocationData(std::make_shared<FixedLocation>(48.2, 16.37));
    EXPECT_DOUBLE_EQ(TavrelSession::getLocationLatitude(), 48.2);
    EXPECT_DOUBLE_EQ(TavrelSession::getLocationLongitude(), 16.37);
    EXPECT_TRUE(TavrelSession::getLocationData());
}

TEST_F(Session, LogoutForgetsUserAndServicesButKeepsOtherAttributes) {
    signIn("bob");
    TavrelSession::addServiceInfo(UserService::initWithName("facebook", 3), "facebook");
    TavrelSession::setAttributeForKey(TavrelSession::kActiveToken, QStringLiteral("tok"));
    ASSERT_TRUE(TavrelSession::getUserServiceInfoForServiceName("facebook"));
    EXPECT_EQ(TavrelSession::getUserServiceInfoForServiceName("facebook")->serviceId(), 3);
    EXPECT_FALSE(TavrelSession::getUserServiceInfoForServiceName("other"));
    TavrelSession::removeUserAttributes();
    EXPECT_FALSE(TavrelSession::getUser());
    EXPECT_FALSE(TavrelSession::getUserServiceInfoForServiceName("facebook"));
    // The token belongs to the session rather than to the user, so it outlives
    // removeUserAttributes.
    EXPECT_EQ(TavrelSession::attribute<QString>(TavrelSession::kActiveToken), "tok");

    // Services can be added again after a logout, and this time one is removed by name while the
    // session goes on.
    TavrelSession::addServiceInfo(UserService::initWithName("facebook", 4), "facebook");
    TavrelSession::removeUserServiceInfoForServiceName("facebook");
    EXPECT_FALSE(TavrelSession::getUserServiceInfoForServiceName("facebook"));
}

// ---- patch.ver ----------------------------------------------------------------

TEST(PatchNumber, LeadingDecimalNumber) {
    struct Case {
        QString text;
        qint64 value;
    };
    // Leading white space and one sign are accepted, reading stops at the first other character,
    // and no digits give 0. 3000000000 does not fit 32 bits, so the result has to be 64-bit, and
    // twenty nines exceed even that and stop at the maximum.
    const QList<Case> cases = {
        {"12", 12}, {" 13\n", 13}, {"7abc", 7}, {"abc", 0}, {"", 0}, {"-3", -3}, {"+4", 4},
        {"3000000000", 3000000000LL}, {"99999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(TavrelSession::patchNumber(c.text), c.value) << c.text.toStdString();
}

TEST_F(Session, PatchFileIsInstalledWhenMissingOrOlder) {
    struct Case {
        const char* documents;  // nullptr: no file
        const char* resources;
        const char* expected;
    };
    // The resources file is copied over just when its number is greater: 12 against 13 installs
    // 13, while 13 against 12 keeps the documents file. As text, "9" would sort after "10" and the
    // newer version would be missed.
    const Case cases[] = {
        {nullptr, "13", "13"},
        {"12", "13", "13"},
        {"13", "12", "13"},
        {"13", "13", "13"},
        {"9", "10", "10"},  // compared as numbers, not as text
        {"14", "", "14"},   // an empty resources file counts as 0
    };
    for (const Case& c : cases) {
        // Each case must look like a new start, so the session is dropped before the files change.
        resetServices();
        // Keeps the nullptr case independent of its place in the table, as an earlier case leaves
        // a file behind.
        QFile::remove(folders.documentPath("patch.ver"));
        if (c.documents) {
            ASSERT_TRUE(writeFile(folders.documentPath("patch.ver"), c.documents));
        }
        ASSERT_TRUE(writeFile(folders.resourcePath("patch.ver"), c.resources));
        EXPECT_EQ(TavrelSession::getClientPatchVersion(), c.expected) << (c.documents ? c.documents : "none");
        EXPECT_EQ(readFile(folders.documentPath("patch.ver")), QByteArray(c.expected));
    }
}

TEST_F(Session, TheShippedPatchFileIsInstalled) {
    ASSERT_TRUE(QFileInfo::exists(folders.resourcePath("patch.ver")));
    // The version comes back without surrounding white space, so a line break at the end of the
    // file is trimmed before comparing.
    EXPECT_EQ(TavrelSession::getClientPatchVersion(), QString::fromLatin1(readFile(folders.resourcePath("patch.ver"))).trimmed());
}

TEST_F(Session, WithoutAnyPatchFileTheClientVersionStaysUnset) {
    // The documents folder starts without the file, so now there is neither one to read nor one to
    // copy.
    QFile::remove(folders.resourcePath("patch.ver"));
    LogCapture log;
    EXPECT_TRUE(TavrelSession::getClientPatchVersion().isNull());
    EXPECT_TRUE(log.contains("Failed to create writable patch.ver file with message '"));
}

TEST_F(Session, SetClientPatchVersionWritesTheFile) {
    // For the check after the reset to hold, 21 must not be lower than the number in the shipped
    // resources file.
    TavrelSession::setClientPatchVersion("21");
    EXPECT_EQ(TavrelSession::getClientPatchVersion(), "21");
    EXPECT_EQ(readFile(folders.documentPath("patch.ver")), "21");
    // The next start keeps it while the resources' version is not newer.
    resetServices();
    EXPECT_EQ(TavrelSession::getClientPatchVersion(), "21");
}
