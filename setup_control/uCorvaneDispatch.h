#pragma once

// The dispatch numbers of uCorvane: its members (hexadecimal, as hosts call them) and its
// 21 events (1-21, in the order the event interface declares them). They differ from
// uTandrel's for the same names. Use with dispatch::invoke(control, number, args) and
// dispatch::eventSignal(table, number).

#include "platform/Dispatch.h"

namespace corvane {

const dispatch::Table &dispatchTable();

} // namespace corvane
