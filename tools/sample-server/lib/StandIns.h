#pragma once
// Stand-ins for the services beside the application server: the
// reverse-geocoding lookup and the social network's login and feed.
#include <QStringList>

#include "SampleServer.h"
#include "SampleStore.h"

namespace tavrel::sample {

// GET findNearbyPlaceName?lat&lng: the nearest fixture place as
// "geonames" > "geoname" > "name", "countryName". seg: the path after "/geo".
SampleReply geoLookup(const SampleStore& store, const SampleRequest& req, const QStringList& seg);

// The social network under "/social": "oauth/authorize" (answers to the
// loopback only), "oauth/token", "oauth/revoke" and "graph/...". seg: the
// path after "/social".
SampleReply socialStandIn(SampleStore& store, const SampleRequest& req, const QStringList& seg);

}  // namespace tavrel::sample
