/*
** som_trace_test.cpp: the trace level is read from the environment once,
** when the object model starts.
*/
#include "som.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TraceLevel, ReadFromTheEnvironmentAtStart) {
    ASSERT_EQ(SOMClassMgrObject, nullptr) << "the object model must not have started yet";
    ::setenv("SOM_TRACELEVEL", "-7", 1);
    ASSERT_NE(somEnvironmentNew(), nullptr);
    EXPECT_EQ(SOM_TraceLevel, -7);
    ::setenv("SOM_TRACELEVEL", "3", 1);
    somEnvironmentNew();
    EXPECT_EQ(SOM_TraceLevel, -7);
}
