#include "RunMutexOwner.h"
#include "WellKnownSids.h"

#include <gtest/gtest.h>

// Only a mutex an administrator's run (or SYSTEM's) made holds a run up; a
// user's, or one whose owner cannot be read, is passed over.
TEST(RunMutexOwner, OnlyAdministratorsAndSystemOwnAnotherRunsMutex)
{
    const unsigned char user[28] = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xe9, 3, 0, 0};
    const unsigned char users[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 2, 0, 0};        // S-1-5-32-545
    const unsigned char everyone[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};                       // S-1-1-0
    const unsigned char localService[12] = {1, 1, 0, 0, 0, 0, 0, 5, 19, 0, 0, 0};                  // S-1-5-19
    struct Case {
        const char* what;
        const void* owner;
        size_t length;
        bool run;
    } cases[] = {
        {"Administrators", administratorsSid, sizeof administratorsSid, true},
        {"SYSTEM", systemSid, sizeof systemSid, true},
        {"a user", user, sizeof user, false},
        {"Users", users, sizeof users, false},
        {"Everyone", everyone, sizeof everyone, false},
        {"LOCAL SERVICE", localService, sizeof localService, false},
        {"SYSTEM cut short", systemSid, sizeof systemSid - 1, false},
        {"unreadable", nullptr, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run, IsRunMutexOwner(c.owner, c.length)) << c.what;
}
