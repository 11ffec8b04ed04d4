/*
 * Turns the signals of a QObject into a list of named entries that tests can query. The
 * constructor wires the signals to invented slot numbers, qt_metacall() maps such a number back to
 * its signal and copies the arguments, and names(), count() and last() search the resulting list.
 */
#include "tests/support/EventLog.h"

#include <QMetaMethod>

// Each signal of the source is connected to a slot number past QObject's own methods;
// qt_metacall turns the call into an entry (the technique QSignalSpy uses).
EventLog::EventLog(QObject *source) : QObject(source), m_meta(source->metaObject())
{
    const int base = QObject::staticMetaObject.methodCount();
    for (int i = 0; i < m_meta->methodCount(); ++i) {
        if (m_meta->method(i).methodType() != QMetaMethod::Signal || i < base)
            continue;
        // Taken before the append, so that the number minus base is the signal's index in
        // m_signals. QObject::qt_metacall() does that subtraction.
        const int slot = base + int(m_signals.size());
        m_signals << i;
        QMetaObject::connect(source, i, this, slot, Qt::DirectConnection);
    }
}

int EventLog::qt_metacall(QMetaObject::Call call, int id, void **argv)
{
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < m_signals.size()) {
        const QMetaMethod m = m_meta->method(m_signals.at(id));
        Entry e;
        e.name = m.name();
        // argv[0] is the place for a return value, so the arguments start at argv[1].
        for (int i = 0; i < m.parameterCount(); ++i)
            e.args << QVariant(m.parameterMetaType(i), argv[i + 1]);
        m_entries << e;
    }
    return -1;
}

QStringList EventLog::names(const QStringList &except) const
{
    QStringList out;
    for (const Entry &e : m_entries) {
        const QString n = QString::fromLatin1(e.name);
        if (!except.contains(n))
            out << n;
    }
    return out;
}

int EventLog::count(const char *name) const
{
    int n = 0;
    for (const Entry &e : m_entries)
        if (e.name == name)
            ++n;
    return n;
}

QVariantList EventLog::last(const char *name) const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries.at(i).name == name)
            return m_entries.at(i).args;
    return {};
}
