// The tables an in-process test or a fuzzer works on, which the helpers of
// filled_tables.h fill and read and the invariants check: a
// ScriptedSession makes fresh ones for each test and hands them to its
// screens and its store; a fuzzer or another test hands over its own.
#pragma once

#include "records/limits.h"
#include "records/tables.h"

namespace testing_support {

records::Tables& tables();
void use_tables(records::Tables& t);

// The test's tables made empty under these limits, as a fresh run's.
void reset_tables(records::Limits limits = {});

}  // namespace testing_support
