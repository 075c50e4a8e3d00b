#pragma once
#include <QString>

namespace tavrel {

// How a request failed before the server answered it at all.
enum class TransportFailure {
    None,          // the server answered (with an HTTP error status)
    Refused,       // nothing listens there, or the server is down
    HostNotFound,
    TimedOut,      // no answer in time (also a transfer given up after the time-out)
    Closed,        // the server closed the connection before answering
    Tls,           // the secure connection could not be set up
    NetworkDown,
    Proxy,
    Other,
};

// The one place where failed requests are put in plain words for the user;
// the HTTP clients describe their failures with it, so a raw transport text
// ("Operation canceled", "SSL handshake failed: ...") never reaches a dialog.
namespace netfailure {

// Qt Network's error code (QNetworkReply::NetworkError) as a transport failure.
TransportFailure fromQtNetworkError(int code);

// "Could not reach the server: <why>."
QString transportText(TransportFailure failure);

// A server's refusal that came without a readable message of its own.
QString httpStatusText(int status);

}  // namespace netfailure
}  // namespace tavrel
