#pragma once
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for an application registered for "tel:" addresses.
class TelHandler : public QObject {
    Q_OBJECT
public:
    QStringList received;
public slots:
    void handle(const QUrl& url) { received.append(url.toString()); }
};
