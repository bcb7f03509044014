/*
 * Checks where the device id comes from: the machine id file if it holds one, otherwise a
 * generated id kept in the data folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/DeviceId.h"
#include "support/TempWorld.h"

namespace fs = std::filesystem;
using platform::DeviceId;

TEST(DeviceId, MachineIdWinsWhenPresent) {
    testing_support::TempWorld world;
    fs::path machineId = world.folder() / "machine-id";
    // The padding and newline must be trimmed from the id.
    std::ofstream(machineId) << "  0123abcd\n";
    EXPECT_EQ(DeviceId::read(machineId, world.folder()), "0123abcd");
    EXPECT_FALSE(fs::exists(world.folder() / DeviceId::kFileName));
}

TEST(DeviceId, WithoutMachineIdAGeneratedIdIsKeptInTheDataFolder) {
    for (bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty machine id" : "no machine id");
        testing_support::TempWorld world;
        fs::path machineId = world.folder() / "machine-id";
        if (emptyFile) std::ofstream(machineId) << "\n";
        std::string first = DeviceId::read(machineId, world.folder());
        EXPECT_EQ(first.size(), 32u);
        // The second read must find the stored id instead of generating another.
        EXPECT_EQ(DeviceId::read(machineId, world.folder()), first);

        testing_support::TempWorld other;
        // A different folder gives a different id.
        EXPECT_NE(DeviceId::read(machineId, other.folder()), first);
    }
}
