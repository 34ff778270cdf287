// Inside the host layer: the points where the file layer's operations can
// be made to fail by the tests (see dos_inject_failure in platform.h).
#pragma once

#include "platform/platform.h"

// True when this step, an operation of kind op, is to fail (errno is EIO
// then). Every call counts as one step.
bool should_fail(DosFailOp op);
