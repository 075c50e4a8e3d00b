#!/usr/bin/env bash
# Makes a throw-away test CA and a server certificate for 127.0.0.1/localhost
# signed by it, in the given folder: ca.pem (the CA the client trusts),
# server.pem and server.key (what the sample server presents). Only for
# loopback tests and trying the assistant; never for a real deployment.
set -euo pipefail
out=${1:?usage: make-test-certs.sh OUTDIR}
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$tmp/ca.key" -out ca.pem.new -days 3650 -subj "/CN=Tavrel Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout server.key.new -out "$tmp/server.csr" -subj "/CN=localhost" 2>/dev/null
cat > "$tmp/ext.cnf" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -in "$tmp/server.csr" -CA ca.pem.new -CAkey "$tmp/ca.key" -CAcreateserial \
  -CAserial "$tmp/ca.srl" -out server.pem.new -days 825 -extfile "$tmp/ext.cnf" 2>/dev/null
chmod 600 server.key.new
mv ca.pem.new ca.pem
mv server.key.new server.key
mv server.pem.new server.pem
