// Failure injection for the tests of the file layer: every point where an
// operation of the file layer can fail counts as a step; the tests name the
// steps, or the n-th next operation of a kind, that fail.
#include "platform/failures.h"

#include <cerrno>

namespace {

int pending_failure[DOS_FAIL_COUNT];
// Every call of should_fail is a step; the steps in failing_steps fail.
enum { MAX_FAILING_STEPS = 4 };
int failing_steps[MAX_FAILING_STEPS];
int failing_step_count;
int steps_passed;
DosFailOp step_ops[DOS_MAX_STEPS_TOLD];

}  // namespace

bool should_fail(DosFailOp op) {
    if (steps_passed < DOS_MAX_STEPS_TOLD) step_ops[steps_passed] = op;
    int step = ++steps_passed;
    for (int i = 0; i < failing_step_count; i++) {
        if (failing_steps[i] == step) {
            errno = EIO;
            return true;
        }
    }
    if (pending_failure[op] > 0 && --pending_failure[op] == 0) {
        errno = EIO;
        return true;
    }
    return false;
}

void dos_inject_failure(DosFailOp op, int n) {
    if (op >= 0 && op < DOS_FAIL_COUNT) pending_failure[op] = n;
}

void dos_clear_failures(void) {
    for (int& p : pending_failure) p = 0;
    failing_step_count = 0;
    steps_passed = 0;
}

void dos_inject_failure_steps(const int* steps, int count) {
    dos_clear_failures();
    failing_step_count = count < MAX_FAILING_STEPS ? count : MAX_FAILING_STEPS;
    for (int i = 0; i < failing_step_count; i++) failing_steps[i] = steps[i];
}

int dos_failure_steps_passed(void) {
    return steps_passed;
}

DosFailOp dos_failure_step_op(int step) {
    return step >= 1 && step <= DOS_MAX_STEPS_TOLD ? step_ops[step - 1] : DOS_FAIL_COUNT;
}
