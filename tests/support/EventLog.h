#pragma once

// Records every signal a control raises, in order, with its arguments.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

class EventLog : public QObject
{
public:
    struct Entry
    {
        QByteArray name;
        QVariantList args;
    };

    explicit EventLog(QObject *source);

    const QList<Entry> &entries() const { return m_entries; }
    // Names in the order raised; `except` leaves some out (e.g. "EventDebugMe").
    QStringList names(const QStringList &except = {}) const;
    int count(const char *name) const;
    // Arguments of the last event of that name (empty when none).
    QVariantList last(const char *name) const;
    void clear() { m_entries.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void **argv) override;

private:
    QList<int> m_signals; // slot offset -> signal index
    const QMetaObject *m_meta;
    QList<Entry> m_entries;
};
