#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

#include "core/Xml.h"

namespace tavrel {

// The account's two switches.
class UserPreferences {
public:
    bool adEnabled() const { return adEnabled_; }
    bool facebookEnabled() const { return facebookEnabled_; }
    void setAdEnabled(bool v) { adEnabled_ = v; }
    void setFacebookEnabled(bool v) { facebookEnabled_ = v; }

private:
    bool adEnabled_ = false;
    bool facebookEnabled_ = false;
};

// The signed-in account and its profile. Every text field may be null
// (unset). It travels as a "tavrelItem" without id whose "attribute"
// children carry "label", "value" and "type". The password is sent to the
// server in this element and must never be logged.
class User {
public:
    User() = default;

    // Reads a user element; never fails (unknown labels are ignored).
    static std::shared_ptr<User> initWithXMLElement(XmlElement element);
    // Appends the user's "tavrelItem" to `parent` and returns it.
    XmlElement buildXmlElement(XmlElement parent) const;
    // A new user with userId and every text field (silentLogin included) but
    // no preferences, so its switches read NO.
    std::shared_ptr<User> copyWithZone() const;

    int userId() const { return userId_; }
    const QString& userName() const { return userName_; }
    const QString& password() const { return password_; }
    const QString& sessionId() const { return sessionId_; }
    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QString& emailAddress() const { return emailAddress_; }
    const QString& country() const { return country_; }
    const QString& silentLogin() const { return silentLogin_; }
    const QString& dateOfBirth() const { return dateOfBirth_; }
    const QString& state() const { return state_; }
    const QString& education() const { return education_; }
    const QString& ethnicity() const { return ethnicity_; }
    const QString& fieldOfStudy() const { return fieldOfStudy_; }
    const QString& gender() const { return gender_; }
    const QString& city() const { return city_; }
    const QString& zipCode() const { return zipCode_; }
    const QString& hhi() const { return hhi_; }
    const QString& interest() const { return interest_; }
    const QString& job() const { return job_; }
    const QString& maritalStatus() const { return maritalStatus_; }
    const QString& religion() const { return religion_; }
    // Null for a copy; a read or new user from the model has one.
    const std::shared_ptr<UserPreferences>& preferences() const { return preferences_; }

    void setUserId(int v) { userId_ = v; }
    void setUserName(const QString& v) { userName_ = v; }
    void setPassword(const QString& v) { password_ = v; }
    void setSessionId(const QString& v) { sessionId_ = v; }
    void setFirstName(const QString& v) { firstName_ = v; }
    void setLastName(const QString& v) { lastName_ = v; }
    void setEmailAddress(const QString& v) { emailAddress_ = v; }
    void setCountry(const QString& v) { country_ = v; }
    void setSilentLogin(const QString& v) { silentLogin_ = v; }
    void setDateOfBirth(const QString& v) { dateOfBirth_ = v; }
    void setState(const QString& v) { state_ = v; }
    void setEducation(const QString& v) { education_ = v; }
    void setEthnicity(const QString& v) { ethnicity_ = v; }
    void setFieldOfStudy(const QString& v) { fieldOfStudy_ = v; }
    void setGender(const QString& v) { gender_ = v; }
    void setCity(const QString& v) { city_ = v; }
    void setZipCode(const QString& v) { zipCode_ = v; }
    void setHhi(const QString& v) { hhi_ = v; }
    void setInterest(const QString& v) { interest_ = v; }
    void setJob(const QString& v) { job_ = v; }
    void setMaritalStatus(const QString& v) { maritalStatus_ = v; }
    void setReligion(const QString& v) { religion_ = v; }
    void setPreferences(std::shared_ptr<UserPreferences> v) { preferences_ = std::move(v); }

    // The profile field with this label in the user XML ("firstName",
    // "zipCode"...); null for an unknown label. The settings screens edit
    // the profile by label.
    QString valueForLabel(const QString& label) const;
    bool setValueForLabel(const QString& label, const QString& value);

private:
    QString* fieldForLabel(const QString& label);

    int userId_ = 0;
    QString userName_;
    QString password_;
    QString sessionId_;
    QString firstName_;
    QString lastName_;
    QString emailAddress_;
    QString country_;
    QString silentLogin_;
    QString dateOfBirth_;
    QString state_;
    QString education_;
    QString ethnicity_;
    QString fieldOfStudy_;
    QString gender_;
    QString city_;
    QString zipCode_;
    QString hhi_;
    QString interest_;
    QString job_;
    QString maritalStatus_;
    QString religion_;
    std::shared_ptr<UserPreferences> preferences_;
};

using UserPtr = std::shared_ptr<User>;

// An external service linked to the account (the social network).
class UserService {
public:
    UserService() = default;
    UserService(const QString& name, int serviceId) : serviceName_(name), serviceId_(serviceId) {}
    static std::shared_ptr<UserService> initWithName(const QString& name, int serviceId) {
        return std::make_shared<UserService>(name, serviceId);
    }

    const QMap<QString, QString>& data() const { return data_; }
    QMap<QString, QString>& data() { return data_; }
    const QString& serviceName() const { return serviceName_; }
    int serviceId() const { return serviceId_; }
    void setData(const QMap<QString, QString>& v) { data_ = v; }
    void setServiceName(const QString& v) { serviceName_ = v; }
    void setServiceId(int v) { serviceId_ = v; }

private:
    QMap<QString, QString> data_;
    QString serviceName_;
    int serviceId_ = 0;
};

// A captcha picture with the hash the server wants back. The picture is kept
// as the image file's bytes; the interface decodes it for display.
class Captcha {
public:
    Captcha() = default;
    Captcha(const QString& hash, const QByteArray& image) : captchaImage_(image), captchaHash_(hash) {}
    static std::shared_ptr<Captcha> initCaptchaWith(const QString& hash, const QByteArray& image) {
        return std::make_shared<Captcha>(hash, image);
    }

    const QByteArray& captchaImage() const { return captchaImage_; }
    const QString& captchaHash() const { return captchaHash_; }
    void setCaptchaImage(const QByteArray& v) { captchaImage_ = v; }
    void setCaptchaHash(const QString& v) { captchaHash_ = v; }

private:
    QByteArray captchaImage_;
    QString captchaHash_;
};

}  // namespace tavrel
