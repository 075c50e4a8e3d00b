#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrel {

// The cipher of the remembered silent-login password: AES-256 in CBC mode
// with an all-zero initialisation vector and PKCS#7 padding. Deterministic on
// purpose (the same text always gives the same cipher text). The key text's
// first 32 UTF-8 bytes form the key (zero-padded when shorter). Keys and
// plain texts are never logged.
class AES256 {
public:
    // The deployment's key text ("cipher/key").
    static QString deploymentKey();

    // Text -> lower-case hex of the cipher text; a null text when enciphering fails.
    static QString encrypt(const QString& text, const QString& key);
    // Hex -> text; a null text when deciphering fails.
    static QString decrypt(const QString& hex, const QString& key);

    static std::optional<QByteArray> AES256EncryptWithKey(const QByteArray& data, const QString& key);
    static std::optional<QByteArray> AES256DecryptWithKey(const QByteArray& data, const QString& key);

    // Hex digits to bytes, skipping every other character; an odd last digit
    // gives a byte of its own value.
    static QByteArray hexToData(const QString& hex);

    static QByteArray keyBytes(const QString& key);  // the 32 key bytes
};

}  // namespace tavrel
