#pragma once

// The reply table of uTandrel: one row per reply code (two for 57, 62 and 67, one per
// layout), read by its receive path and by the tests.

#include <span>

#include "protocol/ReplyTable.h"

namespace tandrel {

std::span<const replies::ReplyRow> replyTable();

} // namespace tandrel
