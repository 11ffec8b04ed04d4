#pragma once

// The dispatch numbers of uTandrel: its members (hexadecimal, as hosts call them) and its
// 81 events (1-81, in the order the event interface declares them). Use with
// dispatch::invoke(control, number, args) and dispatch::eventSignal(table, number).

#include "platform/Dispatch.h"

namespace tandrel {

const dispatch::Table &dispatchTable();

} // namespace tandrel
