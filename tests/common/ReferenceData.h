#pragma once
// Reference material kept beside the repository rather than in it: the EBU loudness test set
// (VEXLORA_EBU_TESTDATA), the published true-peak tap table (VEXLORA_TRUE_PEAK_TAPS) and the
// damaged headers the sound-file library hangs on (VEXLORA_LIBRARY_HANGS, for the runner). Where
// it is missing, a test that needs it skips; a build configured with
// VEXLORA_REQUIRE_REFERENCE_DATA, as CI's are, fails it instead, so that a clone without the
// material does not read as a full pass.
#include <gtest/gtest.h>

constexpr bool kReferenceDataRequired = VEXLORA_REQUIRE_REFERENCE_DATA;

// Use as GTEST_SKIP(): `if (!found) REFERENCE_DATA_MISSING() << "... not found in " << path;`
#if VEXLORA_REQUIRE_REFERENCE_DATA
#define REFERENCE_DATA_MISSING() GTEST_FAIL() << "reference data required by the build: "
#else
#define REFERENCE_DATA_MISSING() GTEST_SKIP()
#endif
