/*
 * Calls the members of a QObject control by number. A Table row gives the name, kind and arity for
 * a number, and the class's meta-object turns these into a method or property index. invoke then
 * hands over to callMethod, readProperty or writeProperty, which convert values to the declared
 * types and enter the control through qt_metacall. Failures come back as a Result with an error
 * number. A table must be registered before the invoke overloads without a table argument can find
 * it.
 */
#include "platform/Dispatch.h"

#include "platform/CallError.h"
#include "platform/Variants.h"

#include <QHash>
#include <QMetaProperty>

#include <exception>
#include <vector>

namespace dispatch {

// Members and events are looked up separately, so one number may stand for a member and for an
// event at once. Among rows of the same sort the first match wins.
const Row *Table::member(quint32 number) const
{
    for (const Row &r : rows)
        if (r.number == number && r.kind != Kind::Event)
            return &r;
    return nullptr;
}

const Row *Table::event(quint32 number) const
{
    for (const Row &r : rows)
        if (r.number == number && r.kind == Kind::Event)
            return &r;
    return nullptr;
}

namespace {

QHash<const QMetaObject *, Table> &registry()
{
    // Being built on first use, the registry is ready even for a table registered during static
    // initialisation.
    static QHash<const QMetaObject *, Table> r;
    return r;
}

// Index of the method (or signal) of that name and arity; -1 when there is none.
int findMethod(const QMetaObject *mo, const Row &row)
{
    const bool wantSignal = row.kind == Kind::Event;
    // The count includes inherited methods, base classes first, so of several methods with the
    // same name and arity the one nearest the root is taken. A method with default arguments
    // appears once per possible arity, which lets a row name the shorter form.
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != row.name || m.parameterCount() != row.arity)
            continue;
        const bool isSignal = m.methodType() == QMetaMethod::Signal;
        if (isSignal != wantSignal)
            continue;
        // The meta-object also lists private and protected slots and would call them, so access
        // has to be checked here.
        if (!wantSignal && m.access() != QMetaMethod::Public)
            continue;
        if (!wantSignal && m.methodType() == QMetaMethod::Constructor)
            continue;
        return i;
    }
    return -1;
}

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

// Converts v in place to the type t; a value that cannot be converted fails the call.
void convertTo(QVariant &v, QMetaType t)
{
    if (v.metaType() == t)
        return;
    if (!v.isValid()) {
        v = QVariant(t); // an empty value is the type's empty value
        return;
    }
    // Integers and Booleans convert as the original interface did: rounded, range-checked
    // (overflow instead of silent truncation), and no Boolean from arbitrary text.
    switch (t.id()) {
    case QMetaType::Int:
        v = QVariant(variantToInt32(v));
        return;
    case QMetaType::Bool:
        v = QVariant(variantToBoolean(v));
        return;
    case QMetaType::UChar: {
        const int n = variantToInt32(v);
        // 256 fails with Overflow here instead of wrapping to 0 in the cast below.
        if (n < 0 || n > 255)
            throw CallError(CallError::Overflow, QStringLiteral("Overflow"));
        v = QVariant::fromValue(quint8(n));
        return;
    }
    default:
        break;
    }
    // canConvert only compares the types; convert can still fail on the value, as with the text
    // "abc" for a double.
    if (!QMetaType::canConvert(v.metaType(), t) || !v.convert(t))
        typeMismatch();
}

// A parameter the member takes by (non-const) reference and may write.
bool isOutParameter(const QByteArray &type)
{
    return type.endsWith('&') && !type.startsWith("const ");
}

Result fail(int number, const QString &text)
{
    Result r;
    r.errorNumber = number;
    r.errorDescription = text;
    return r;
}

Result callMethod(QObject *control, int index, QVariantList &args)
{
    const QMetaMethod m = control->metaObject()->method(index);
    const int n = m.parameterCount();
    if (args.size() != n)
        return fail(kWrongArgCount, QStringLiteral("Wrong number of arguments"));

    // Slot 0 is the return value and argument i sits in slot i + 1, the layout qt_metacall
    // expects. Both vectors get their full size at once, because argv keeps addresses into store
    // that a reallocation would invalidate.
    std::vector<QVariant> store(size_t(n) + 1);
    std::vector<void *> argv(size_t(n) + 1, nullptr);
    const QMetaType variantType = QMetaType::fromType<QVariant>();
    const QList<QByteArray> types = m.parameterTypes();
    for (int i = 0; i < n; ++i) {
        QVariant &slot = store[size_t(i) + 1];
        slot = args.at(i);
        QMetaType pt = m.parameterMetaType(i);
        if (isOutParameter(types.at(i)))
            pt = QMetaType::fromName(types.at(i).chopped(1)); // "T&": the storage is a T
        // A member declared with a QVariant parameter expects the address of the variant itself;
        // for other types it expects the address of the value inside.
        if (pt == variantType) {
            argv[size_t(i) + 1] = &slot;
        } else {
            // The address must be taken after the conversion, which may replace the storage.
            // data() also detaches the slot, so what the member writes does not reach a shared
            // copy held by the caller.
            convertTo(slot, pt);
            argv[size_t(i) + 1] = slot.data();
        }
    }
    const QMetaType rt = m.returnMetaType();
    QVariant &ret = store[0];
    if (rt == variantType)
        argv[0] = &ret;
    else if (rt.isValid() && rt.id() != QMetaType::Void) {
        // The member assigns its result through argv[0], so a value of the right type must exist
        // beforehand. For void, argv[0] stays null and the Result carries an invalid variant.
        ret = QVariant(rt);
        argv[0] = ret.data();
    }

    // qt_metacall of the control's own class: a CallError from the member unwinds only
    // through code built with exceptions.
    control->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv.data());

    // Written values are copied back only after the call returns. If the member throws, the
    // caller's list keeps its original arguments.
    for (int i = 0; i < n; ++i)
        if (isOutParameter(types.at(i)))
            args[i] = store[size_t(i) + 1];
    Result r;
    r.ok = true;
    r.value = ret;
    return r;
}

Result readProperty(QObject *control, int index)
{
    const QMetaProperty p = control->metaObject()->property(index);
    if (!p.isReadable())
        return fail(kNotReadable, QStringLiteral("Property is write-only"));
    QVariant value;
    int status = -1;
    void *argv[] = {nullptr, &value, &status};
    if (p.metaType() == QMetaType::fromType<QVariant>())
        argv[0] = &value;
    else {
        // The getter's result is stored through this address, so the variant must already hold a
        // value of the property's type.
        value = QVariant(p.metaType());
        argv[0] = value.data();
    }
    control->qt_metacall(QMetaObject::ReadProperty, index, argv);
    Result r;
    r.ok = true;
    r.value = value;
    return r;
}

Result writeProperty(QObject *control, int index, const QVariant &arg)
{
    const QMetaProperty p = control->metaObject()->property(index);
    if (!p.isWritable())
        return fail(kNotWritable, QStringLiteral("Can't assign to read-only property"));
    QVariant value = arg;
    int status = -1;
    int flags = 0;
    void *argv[] = {nullptr, &value, &status, &flags};
    if (p.metaType() == QMetaType::fromType<QVariant>())
        argv[0] = &value;
    else {
        // The conversion comes before data() for the same reason as in callMethod, and a CallError
        // from it leaves the property untouched.
        convertTo(value, p.metaType());
        argv[0] = value.data();
    }
    control->qt_metacall(QMetaObject::WriteProperty, index, argv);
    Result r;
    r.ok = true;
    return r;
}

} // namespace

void registerTable(const Table &table)
{
    // Registering a second table for the same class replaces the first.
    registry().insert(table.metaObject, table);
}

const Table *tableFor(const QMetaObject *mo)
{
    // Walking up the base classes lets an object of a derived class without its own table use that
    // of its nearest registered ancestor.
    for (; mo; mo = mo->superClass()) {
        auto it = registry().constFind(mo);
        // The pointer handed out refers to the entry inside the hash, so it must not be kept
        // across a later registerTable.
        if (it != registry().constEnd())
            return &it.value();
    }
    return nullptr;
}

Result invoke(QObject *control, const Table &table, quint32 number, QVariantList &args,
              Access access)
{
    if (!control)
        return fail(91, QStringLiteral("Object variable not set"));
    const Row *row = table.member(number);
    if (!row)
        return fail(kMemberNotFound, QStringLiteral("Object doesn't support this property or method"));
    const QMetaObject *mo = control->metaObject();
    try {
        if (row->kind == Kind::Method) {
            const int idx = findMethod(mo, *row);
            if (idx < 0)
                return fail(kMemberNotFound,
                            QStringLiteral("Object doesn't support this property or method"));
            return callMethod(control, idx, args);
        }
        const int idx = mo->indexOfProperty(row->name);
        if (idx < 0)
            return fail(kMemberNotFound, QStringLiteral("Object doesn't support this property or method"));
        // Auto decides by the arguments: none means read, otherwise write. An explicit Write
        // without an argument fails on the count below, and so does a read that is given
        // arguments.
        const bool write = access == Access::Write || (access == Access::Auto && !args.isEmpty());
        if (write) {
            if (args.size() != 1)
                return fail(kWrongArgCount, QStringLiteral("Wrong number of arguments"));
            // The row can be narrower than the property: a Get row refuses the write even if the
            // class has a setter.
            if (row->kind == Kind::Get)
                return fail(kNotWritable, QStringLiteral("Can't assign to read-only property"));
            return writeProperty(control, idx, args.first());
        }
        if (!args.isEmpty())
            return fail(kWrongArgCount, QStringLiteral("Wrong number of arguments"));
        if (row->kind == Kind::Put)
            return fail(kNotReadable, QStringLiteral("Property is write-only"));
        return readProperty(control, idx);
    } catch (const CallError &e) {
        // CallError does not derive from std::exception and so needs its own handler, which passes
        // its number on unchanged.
        return fail(e.number, e.description);
    } catch (const std::exception &e) {
        return fail(51, QString::fromLocal8Bit(e.what()));
    }
}

Result invoke(QObject *control, quint32 number, QVariantList &args, Access access)
{
    const Table *t = control ? tableFor(control->metaObject()) : nullptr;
    if (!t)
        return fail(kMemberNotFound, QStringLiteral("Object doesn't support this property or method"));
    return invoke(control, *t, number, args, access);
}

Result invoke(QObject *control, quint32 number, QVariantList &&args, Access access)
{
    // The arguments move into a local list because the other overload writes to its list. Values a
    // member stores in reference parameters are therefore dropped here; a caller who wants them
    // passes an lvalue.
    QVariantList a = std::move(args);
    return invoke(control, number, a, access);
}

QMetaMethod eventSignal(const Table &table, quint32 number)
{
    const Row *row = table.event(number);
    if (!row)
        return {};
    // The signal is sought in the table's own class, not in an object's class. An unknown number
    // or a missing signal gives an invalid QMetaMethod, which the caller can test with isValid().
    const int idx = findMethod(table.metaObject, *row);
    return idx < 0 ? QMetaMethod() : table.metaObject->method(idx);
}

// Compares a row with the class it describes and returns the first mismatch as text, or empty text
// when they agree. It uses the same findMethod as invoke, so a method row that passes is also
// found at call time.
QString checkRow(const Table &table, const Row &row)
{
    const QMetaObject *mo = table.metaObject;
    if (row.kind == Kind::Method || row.kind == Kind::Event) {
        if (findMethod(mo, row) >= 0)
            return {};
        return QStringLiteral("%1: no %2 of that name taking %3 argument(s)")
            .arg(QString::fromLatin1(row.name),
                 row.kind == Kind::Event ? QStringLiteral("signal") : QStringLiteral("public method"))
            .arg(row.arity);
    }
    const int idx = mo->indexOfProperty(row.name);
    if (idx < 0)
        return QStringLiteral("%1: no such property").arg(QString::fromLatin1(row.name));
    const QMetaProperty p = mo->property(idx);
    const bool needRead = row.kind == Kind::Get || row.kind == Kind::GetPut;
    const bool needWrite = row.kind == Kind::Put || row.kind == Kind::GetPut;
    if (needRead && !p.isReadable())
        return QStringLiteral("%1: not readable").arg(QString::fromLatin1(row.name));
    if (needWrite && !p.isWritable())
        return QStringLiteral("%1: not writable").arg(QString::fromLatin1(row.name));
    // A Get row demands that the property has no setter, whereas a Put row is accepted even when
    // the property can be read.
    if (row.kind == Kind::Get && p.isWritable())
        return QStringLiteral("%1: read-only property is writable").arg(QString::fromLatin1(row.name));
    return {};
}

} // namespace dispatch
