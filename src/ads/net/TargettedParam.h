#pragma once
#include <QString>

namespace tavrel::ads {

// One targeting parameter of the user's profile. A null text is "nothing".
class TargettedParam {
public:
    TargettedParam() = default;
    explicit TargettedParam(const QString& name) : paramName_(name) {}

    QString paramName() const { return paramName_; }
    void setParamName(const QString& v) { paramName_ = v; }
    QString paramValue() const { return paramValue_; }
    void setParamValue(const QString& v) { paramValue_ = v; }
    bool hasValue() const { return !paramValue_.isNull(); }
    QString mappedValue() const { return mappedValue_; }
    void setMappedValue(const QString& v) { mappedValue_ = v; }
    qint8 isDynamic() const { return isDynamic_; }
    void setIsDynamic(qint8 v) { isDynamic_ = v; }

    // "paramName = ... , paramValue = ... , mappedValue = ..., isDynamic = N";
    // a missing text reads "(null)".
    QString description() const;

private:
    QString paramName_;
    QString paramValue_;
    QString mappedValue_;
    qint8 isDynamic_ = 0;
};

}  // namespace tavrel::ads
