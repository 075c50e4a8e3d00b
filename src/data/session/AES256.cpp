/*
 * Turns a text into hex cipher text and back. encrypt goes from UTF-8 bytes through run to hex
 * digits, and decrypt takes the same path backwards. Both directions use the one run function with
 * a flag, so key, vector and padding match. A failure leaves run as nullopt and reaches the text
 * callers as a null string.
 */
#include "data/session/AES256.h"

#include <openssl/evp.h>

#include <memory>

#include "core/Settings.h"

namespace tavrel {
namespace {

constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<QByteArray> run(const QByteArray& data, const QString& key, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    QByteArray k = AES256::keyBytes(key);
    const unsigned char iv[kBlockSize] = {};
    // Padding adds 1 to 16 bytes, so one spare block is enough: 16 bytes in give 32 out, and 20
    // also give 32.
    QByteArray out(data.size() + kBlockSize, '\0');
    int produced = 0, last = 0;
    const auto* kp = reinterpret_cast<const unsigned char*>(k.constData());
    auto* op = reinterpret_cast<unsigned char*>(out.data());
    const auto* ip = reinterpret_cast<const unsigned char*>(data.constData());
    // The chain stops at the first failing step. When deciphering, the final step fails if the
    // length is no multiple of 16 or the padding is malformed, which is how a wrong key usually
    // shows.
    bool ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kp, iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx.get(), 1) == 1 &&
              EVP_CipherUpdate(ctx.get(), op, &produced, ip, int(data.size())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), op + produced, &last) == 1;
    // Comes before the failure return so that this key buffer is overwritten on both paths.
    k.fill('\0');
    if (!ok) return std::nullopt;
    out.truncate(produced + last);
    return out;
}

int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QString AES256::deploymentKey() { return DeploymentSettings::instance().string(QStringLiteral("cipher/key")); }

QByteArray AES256::keyBytes(const QString& key) {
    // The cut counts bytes, not characters. A key text of 10 bytes is followed by 22 zero bytes.
    QByteArray k = key.toUtf8().left(kKeySize);
    k.append(QByteArray(kKeySize - k.size(), '\0'));
    return k;
}

std::optional<QByteArray> AES256::AES256EncryptWithKey(const QByteArray& data, const QString& key) {
    return run(data, key, true);
}

std::optional<QByteArray> AES256::AES256DecryptWithKey(const QByteArray& data, const QString& key) {
    return run(data, key, false);
}

// An empty text still gives one padding block, 32 hex digits, so a null result always means
// failure.
QString AES256::encrypt(const QString& text, const QString& key) {
    const auto cipher = AES256EncryptWithKey(text.toUtf8(), key);
    if (!cipher) return {};
    return QString::fromLatin1(cipher->toHex());
}

QString AES256::decrypt(const QString& hex, const QString& key) {
    const auto plain = AES256DecryptWithKey(hexToData(hex), key);
    if (!plain) return {};
    if (plain->isEmpty()) return QStringLiteral("");  // an empty text, not a failure
    return QString::fromUtf8(*plain);
}

QByteArray AES256::hexToData(const QString& hex) {
    QByteArray out;
    int high = -1;
    for (const QChar c : hex) {
        const int v = hexValue(c);
        // A skipped character leaves a waiting high digit in place, so "4 1" reads like "41".
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    // For "abc" the pair gives 0xAB and the leftover digit gives 0x0C.
    if (high >= 0) out.append(char(high));
    return out;
}

}  // namespace tavrel
