#pragma once

// Every request code of uTandrel with its method and the request length (header
// included). The methods' dispatch numbers are in the control's dispatch table
// (link/uTandrelDispatch.h), which lists every method of this table.

#include <QList>
#include <QString>

namespace commands {

// What a variable request adds to its fixed length.
enum class Growth {
    None,
    TextBytes,     // + n, the code-page-936 bytes of its text (closing 00 counted in the base)
    EightPerBlock, // + 8 x BlocksLen
    SendLen,       // + SendLen
    DataLen,       // + datalen
};

struct CommandRow
{
    quint8 code;
    const char *method;
    int length; // fixed part
    Growth growth;
};

// In code order; codes 08, 62, 63 and 67 have several rows.
const QList<CommandRow> &commandTable();

// The row of a method, or nullptr.
const CommandRow *commandRow(const QString &method);

} // namespace commands
