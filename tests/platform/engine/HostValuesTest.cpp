/*
 * Checks that the host's values live in one record for the whole process: what is written through
 * one reference is read through another.
 */
#include "engine/HostValues.h"

#include <gtest/gtest.h>

TEST(HostValues, OneRecordForTheProcess)
{
    engine::HostValues& values = engine::GetHostValues();
    EXPECT_EQ(&engine::GetHostValues(), &values);

    values.externalDocPath = "/sdcard/doc/";
    values.packageVersion = 7;
    values.deviceId = "id-1";

    const engine::HostValues& again = engine::GetHostValues();
    EXPECT_EQ(again.externalDocPath, "/sdcard/doc/");
    EXPECT_EQ(again.packageVersion, 7);
    EXPECT_EQ(again.deviceId, "id-1");
    // Back to the defaults, since the record outlives this test.
    values = engine::HostValues();
}
