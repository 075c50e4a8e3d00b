#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

namespace tavrel {

// What the assistant said and what it heard (or was typed), in order. The
// window shows it; with no sound device it is the only way to follow the
// conversation.
class Transcript : public QObject {
    Q_OBJECT
public:
    enum class Speaker { Assistant, User, Note };

    static Transcript& shared();

    void add(Speaker speaker, const QString& text);
    void clear();

    // Lines as shown: "Tavrel: ...", "You: ..." or "(...)".
    QStringList lines() const { return lines_; }
    static QString format(Speaker speaker, const QString& text);

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    QStringList lines_;
};

}  // namespace tavrel
