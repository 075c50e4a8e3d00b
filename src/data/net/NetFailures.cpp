/*
 * Turns failure codes into sentences a user can read. A request that got no answer takes two
 * steps: fromQtNetworkError() reduces Qt's code to a TransportFailure, and transportText() words
 * it. A request answered with an error status goes straight to httpStatusText().
 */
#include "data/net/NetFailures.h"

#include <QNetworkReply>

namespace tavrel::netfailure {

TransportFailure fromQtNetworkError(int code) {
    switch (QNetworkReply::NetworkError(code)) {
    case QNetworkReply::NoError: return TransportFailure::None;
    case QNetworkReply::ConnectionRefusedError: return TransportFailure::Refused;
    case QNetworkReply::HostNotFoundError: return TransportFailure::HostNotFound;
    case QNetworkReply::TimeoutError:
    // The client gives a silent server up by cancelling the transfer; a
    // request the caller stops itself is never reported at all.
    case QNetworkReply::OperationCanceledError: return TransportFailure::TimedOut;
    case QNetworkReply::RemoteHostClosedError: return TransportFailure::Closed;
    case QNetworkReply::SslHandshakeFailedError:
    // A redirect from a secure to an insecure address counts as a failed secure connection.
    case QNetworkReply::InsecureRedirectError: return TransportFailure::Tls;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError: return TransportFailure::NetworkDown;
    default: break;
    }
    // Qt numbers its proxy errors in one block, so a range test covers them all. A proxy time-out
    // therefore becomes Proxy, not TimedOut, while a code outside the block, such as
    // ContentNotFoundError, falls through to Other.
    if (code >= QNetworkReply::ProxyConnectionRefusedError && code <= QNetworkReply::UnknownProxyError)
        return TransportFailure::Proxy;
    return TransportFailure::Other;
}

QString transportText(TransportFailure failure) {
    switch (failure) {
    case TransportFailure::Refused:
        return QStringLiteral("Could not reach the server: it refused the connection. It may be down, or its "
                              "address or port may be wrong.");
    case TransportFailure::HostNotFound:
        return QStringLiteral("Could not reach the server: its name was not found. Check the network connection "
                              "and the server's address.");
    case TransportFailure::TimedOut:
        return QStringLiteral("Could not reach the server: it did not answer in time.");
    case TransportFailure::Closed:
        return QStringLiteral("Could not reach the server: it closed the connection without answering.");
    case TransportFailure::Tls:
        return QStringLiteral("Could not reach the server: a secure connection could not be set up (the server "
                              "is not trusted, or does not offer a secure connection on that port).");
    case TransportFailure::NetworkDown:
        return QStringLiteral("Could not reach the server: the network is not available.");
    case TransportFailure::Proxy:
        return QStringLiteral("Could not reach the server: the network's proxy did not let the request through.");
    case TransportFailure::None:
    // Both leave the switch for the general sentence below, so the result is never empty. With no
    // default label, compilers can warn when a new enumerator has no text here.
    case TransportFailure::Other: break;
    }
    return QStringLiteral("Could not reach the server.");
}

QString httpStatusText(int status) {
    // Tested first, or 404 would get the last sentence. For example, 503 asks the user to try
    // again later, while 403 ends in "could not do that (error 403)".
    if (status == 404)
        return QStringLiteral("The server has nothing at this address (error 404).");
    if (status >= 500)
        return QStringLiteral("The server could not answer just now (error %1). Please try again later.").arg(status);
    return QStringLiteral("The server could not do that (error %1).").arg(status);
}

}  // namespace tavrel::netfailure
