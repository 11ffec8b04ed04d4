#pragma once

// Spies on every signal of a control and writes what was raised as text, so a table can
// hold the expected events with their arguments.

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Every event the control raises, by name, with its arguments.
class EventRecorder
{
public:
    explicit EventRecorder(const QObject *control)
    {
        const QMetaObject *mo = control->metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                m_spies.push_back({QString::fromLatin1(m.name()), std::make_unique<QSignalSpy>(control, m)});
        }
    }
    int count() const
    {
        int n = 0;
        for (const auto &s : m_spies)
            n += int(s.spy->count());
        return n;
    }
    // "Name(arg, arg, ...)" of every event so far (the order across events is not kept).
    QStringList raised() const
    {
        QStringList out;
        for (const auto &s : m_spies)
            for (const QVariantList &args : *s.spy)
                out << s.name + describe(args);
        return out;
    }
    void clear()
    {
        for (auto &s : m_spies)
            s.spy->clear();
    }
    static QString describe(const QVariantList &args)
    {
        QStringList parts;
        for (const QVariant &v : args) {
            if (v.metaType() == QMetaType::fromType<QList<int>>()) {
                QStringList items;
                for (int x : v.value<QList<int>>())
                    items << QString::number(x);
                parts << u'[' + items.join(u' ') + u']';
            } else if (v.metaType() == QMetaType::fromType<QStringList>()) {
                parts << u'[' + v.toStringList().join(u' ') + u']';
            } else if (v.metaType() == QMetaType::fromType<QString>()) {
                parts << u'"' + v.toString() + u'"';
            } else {
                parts << v.toString();
            }
        }
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }

private:
    struct Entry
    {
        QString name;
        std::unique_ptr<QSignalSpy> spy;
    };
    std::vector<Entry> m_spies;
};
